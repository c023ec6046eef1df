// Saving a scene object to a file: the registry of translators, which picks one
// by the target path's extension, and the error raised when none takes it.
#pragma once

#include "export/graphics3d_translator.h"
#include "platform/errors.h"
#include "platform/stream.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::Graphics3D {
class Graphics3DObject;
}

namespace Ostrel::Graphics3D::Translation {

class Unknown3DFileFormatException : public Platform::Exception {
public:
    static constexpr std::string_view FullName = "Ostrel.Graphics3D.Translation.Unknown3DFileFormatException";
    Unknown3DFileFormatException() : Platform::Exception(Platform::DefaultMessageForType(FullName)) {}
    std::string_view TypeName() const noexcept override { return FullName; }
};

// The extension of a path: from the last '.' after the last '/' or '\' to the
// end, dot included; empty when there is none or that dot ends the path.
std::u16string GetExtension(std::string_view path);

class Graphics3DTranslatorFactory {
public:
    // In registration order; the first translator that takes a path wins.
    std::vector<std::unique_ptr<Graphics3DTranslator>> Translators;

    // Appends SEModel, SEAnim, Cast and CoDXModel translators; chains.
    Graphics3DTranslatorFactory& WithDefaultTranslators();

    // Without a stream, the first translator whose Extensions() holds the
    // path's extension. With one, reads up to 512 header bytes from its current
    // position, rewinds it to 0 and asks each translator's IsValid.
    bool TryGetTranslator(const Graphics3DScene& scene, Platform::Stream* stream, const std::string& path,
                          Graphics3DTranslator*& translator) const;

    // Writes through the translator for the path's extension (never by the
    // stream's content); false, with nothing written, when there is none or it
    // does not support reading.
    bool TrySaveStream(const Graphics3DScene& scene, Platform::Stream& stream, const std::string& path) const;

    // Wraps the object in a scene and saves it to the stream, which stays the
    // caller's; Unknown3DFileFormatException when no translator takes the path.
    template <typename T>
    void Save(Platform::Stream& stream, const std::string& path, T& object) const {
        SaveObject(stream, path, static_cast<Graphics3DObject&>(object));
    }

    // Creates or truncates the file first, so a path that no translator takes
    // leaves an empty file behind; the file is closed on every path.
    template <typename T>
    void Save(const std::string& path, T& object) const {
        SaveObject(path, static_cast<Graphics3DObject&>(object));
    }

private:
    void SaveObject(Platform::Stream& stream, const std::string& path, Graphics3DObject& object) const;
    void SaveObject(const std::string& path, Graphics3DObject& object) const;
};

}  // namespace Ostrel::Graphics3D::Translation
