// The base extension test shared by the translators.
#include "export/graphics3d_translator.h"

#include <algorithm>

namespace Ostrel::Graphics3D {

// Only the extension is consulted; the scene, header, stream and path are ignored.
bool Graphics3DTranslator::IsValid(const Graphics3DScene&, std::span<const std::uint8_t>, Platform::Stream*,
                                   const std::string&, const std::optional<std::u16string>& extension) const {
    // No path gives no extension, which nothing matches.
    if (!extension) return false;
    const std::vector<std::u16string> extensions = Extensions();
    // The comparison is exact, so ".SEANIM" does not match ".seanim".
    return std::find(extensions.begin(), extensions.end(), *extension) != extensions.end();
}

}  // namespace Ostrel::Graphics3D
