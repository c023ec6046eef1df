// What the SEModel and SEAnim translators share: one fixed extension, and a
// blank extension never taken.
#pragma once

#include "export/graphics3d_translator.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Graphics3D {

class SEFormatTranslator : public Graphics3DTranslator {
public:
    bool SupportsReading() const override { return true; }
    std::vector<std::u16string> Extensions() const override { return extensions_; }
    // False for an empty or white-space extension, else the base rule.
    bool IsValid(const Graphics3DScene& scene, std::span<const std::uint8_t> header, Platform::Stream* stream,
                 const std::string& path, const std::optional<std::u16string>& extension) const override;

protected:
    explicit SEFormatTranslator(std::u16string extension) : extensions_{std::move(extension)} {}

private:
    std::vector<std::u16string> extensions_;
};

}  // namespace Ostrel::Graphics3D
