// The ".semodel" translator: writes the scene's first model and first skeleton
// as an SEModel file (version 1).
#pragma once

#include "export/se_format_translator.h"

#include <string>

namespace Ostrel::Graphics3D::SEModel {

class SEModelTranslator final : public SEFormatTranslator {
public:
    SEModelTranslator() : SEFormatTranslator(u".semodel") {}
    // Flushes the stream when done, on failure too, and leaves it open.
    void Write(Platform::Stream& stream, const std::string& path, const Graphics3DScene& scene) override;
};

}  // namespace Ostrel::Graphics3D::SEModel
