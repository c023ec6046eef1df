// The exporter interface: a translator writes a scene to a byte stream in one
// file format, chosen by the target path's extension.
#pragma once

#include "platform/stream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Ostrel::Graphics3D {

class Graphics3DScene;

class Graphics3DTranslator {
public:
    Graphics3DTranslator() = default;
    Graphics3DTranslator(const Graphics3DTranslator&) = delete;
    Graphics3DTranslator& operator=(const Graphics3DTranslator&) = delete;
    virtual ~Graphics3DTranslator() = default;

    virtual bool SupportsReading() const = 0;
    // The extensions this translator takes, each with its leading dot (".cast").
    virtual std::vector<std::u16string> Extensions() const = 0;
    // Writes the scene from the stream's current position. The stream belongs to
    // the caller; path is the target path (UTF-8) and is not read by any
    // translator of this program.
    virtual void Write(Platform::Stream& stream, const std::string& path, const Graphics3DScene& scene) = 0;
    // header: the first bytes read from the stream (at most 512); extension: the
    // path's extension, none when there is no path. The base answers whether
    // Extensions() holds the extension exactly, case-sensitively.
    virtual bool IsValid(const Graphics3DScene& scene, std::span<const std::uint8_t> header,
                         Platform::Stream* stream, const std::string& path,
                         const std::optional<std::u16string>& extension) const;
};

}  // namespace Ostrel::Graphics3D
