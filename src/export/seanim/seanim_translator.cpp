// SEAnim file writer.
#include "export/seanim/seanim_translator.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace Ostrel::Graphics3D::SEAnim {

bool SEAnimTranslator::IsValid(const Graphics3DScene& scene, std::span<const std::uint8_t> header,
                                Platform::Stream* stream, const std::string& path,
                                const std::optional<std::u16string>& extension) const {
    if (!extension || Platform::Text::IsEmptyOrWhiteSpace(*extension)) return false;
    return Graphics3DTranslator::IsValid(scene, header, stream, path, extension);
}

void SEAnimTranslator::Write(Platform::Stream&, const std::string&, const Graphics3DScene&) {
    throw Platform::NotImplementedException();
}

}  // namespace Ostrel::Graphics3D::SEAnim
