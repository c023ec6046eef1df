// The XModel translator: registered for its two extensions, but writing is not
// implemented.
#pragma once

#include "export/graphics3d_translator.h"

#include <string>
#include <vector>

namespace Ostrel::Graphics3D::CoDXAsset {

class CoDXModelTranslator final : public Graphics3DTranslator {
public:
    bool SupportsReading() const override { return true; }
    std::vector<std::u16string> Extensions() const override { return {u".xmodel_bin", u".xmodel_export"}; }
    // Always fails with the not-implemented error, before touching the stream.
    void Write(Platform::Stream& stream, const std::string& path, const Graphics3DScene& scene) override;
};

}  // namespace Ostrel::Graphics3D::CoDXAsset
