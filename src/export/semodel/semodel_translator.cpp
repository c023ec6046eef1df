// SEModel file writer.
#include "export/semodel/semodel_translator.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace Ostrel::Graphics3D::SEModel {

bool SEModelTranslator::IsValid(const Graphics3DScene& scene, std::span<const std::uint8_t> header,
                                Platform::Stream* stream, const std::string& path,
                                const std::optional<std::u16string>& extension) const {
    if (!extension || Platform::Text::IsEmptyOrWhiteSpace(*extension)) return false;
    return Graphics3DTranslator::IsValid(scene, header, stream, path, extension);
}

void SEModelTranslator::Write(Platform::Stream&, const std::string&, const Graphics3DScene&) {
    throw Platform::NotImplementedException();
}

}  // namespace Ostrel::Graphics3D::SEModel
