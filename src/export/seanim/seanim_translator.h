// The ".seanim" translator: writes the scene's first skeletal animation as an
// SEAnim file (version 1).
#pragma once

#include "export/graphics3d_translator.h"

namespace Ostrel::Graphics3D::SEAnim {

class SEAnimTranslator final : public Graphics3DTranslator {
public:
    bool SupportsReading() const override { return true; }
    std::vector<std::u16string> Extensions() const override { return extensions_; }
    // Fails with the invalid-data error, stream untouched and open, when the
    // scene has no skeletal animation. Otherwise closes the stream when done,
    // on failure too.
    void Write(Platform::Stream& stream, const std::string& path, const Graphics3DScene& scene) override;
    // False for an empty or white-space extension, else the base rule.
    bool IsValid(const Graphics3DScene& scene, std::span<const std::uint8_t> header, Platform::Stream* stream,
                 const std::string& path, const std::optional<std::u16string>& extension) const override;

private:
    std::vector<std::u16string> extensions_{u".seanim"};
};

}  // namespace Ostrel::Graphics3D::SEAnim
