// The ".cast" translator: maps models and skeletal animations of a scene onto a
// Cast node tree and writes it.
#pragma once

#include "export/graphics3d_translator.h"

#include <string>
#include <vector>

namespace Ostrel::Graphics3D::Cast {

class CastTranslator final : public Graphics3DTranslator {
public:
    bool SupportsReading() const override { return true; }
    std::vector<std::u16string> Extensions() const override { return {u".cast"}; }
    // Builds the whole tree before writing, so an error while mapping the scene
    // leaves the stream untouched. The stream is left open.
    void Write(Platform::Stream& stream, const std::string& path, const Graphics3DScene& scene) override;
};

}  // namespace Ostrel::Graphics3D::Cast
