/*
 * Adds one guard to the base extension test: a missing, empty or white-space extension is refused
 * outright, and anything else goes to the exact match against the single extension the constructor
 * stores.
 */
#include "export/se_format_translator.h"

#include "platform/text.h"

#include <optional>
#include <span>

namespace Ostrel::Graphics3D {

bool SEFormatTranslator::IsValid(const Graphics3DScene& scene, std::span<const std::uint8_t> header,
                                 Platform::Stream* stream, const std::string& path,
                                 const std::optional<std::u16string>& extension) const {
    if (!extension || Platform::Text::IsEmptyOrWhiteSpace(*extension)) return false;
    return Graphics3DTranslator::IsValid(scene, header, stream, path, extension);
}

}  // namespace Ostrel::Graphics3D
