// The ".seanim" translator: writes the scene's first skeletal animation as an
// SEAnim file (version 1).
#pragma once

#include "export/se_format_translator.h"

#include <string>

namespace Ostrel::Graphics3D::SEAnim {

class SEAnimTranslator final : public SEFormatTranslator {
public:
    SEAnimTranslator() : SEFormatTranslator(u".seanim") {}
    // Fails with the invalid-data error, stream untouched and open, when the
    // scene has no skeletal animation. Otherwise closes the stream when done,
    // on failure too.
    void Write(Platform::Stream& stream, const std::string& path, const Graphics3DScene& scene) override;
};

}  // namespace Ostrel::Graphics3D::SEAnim
