// The ".semodel" translator: writes the scene's first model and first skeleton
// as an SEModel file (version 1).
#pragma once

#include "export/graphics3d_translator.h"

namespace Ostrel::Graphics3D::SEModel {

class SEModelTranslator final : public Graphics3DTranslator {
public:
    bool SupportsReading() const override { return true; }
    std::vector<std::u16string> Extensions() const override { return extensions_; }
    // Flushes the stream when done, on failure too, and leaves it open.
    void Write(Platform::Stream& stream, const std::string& path, const Graphics3DScene& scene) override;
    // False for an empty or white-space extension, else the base rule.
    bool IsValid(const Graphics3DScene& scene, std::span<const std::uint8_t> header, Platform::Stream* stream,
                 const std::string& path, const std::optional<std::u16string>& extension) const override;

private:
    std::vector<std::u16string> extensions_{u".semodel"};
};

}  // namespace Ostrel::Graphics3D::SEModel
