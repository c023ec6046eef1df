// Choosing a translator by extension and saving a scene object through it.
#include "export/translator_factory.h"

#include "export/cast/cast_translator.h"
#include "export/seanim/seanim_translator.h"
#include "export/semodel/semodel_translator.h"
#include "export/xmodel/codx_model_translator.h"
#include "platform/text.h"
#include "scene/graphics3d_scene.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Ostrel::Graphics3D::Translation {

// Scans backwards from the end: "dir/model.seanim" gives ".seanim", while "a.b/c" stops at '/' and
// gives empty; a found extension keeps its dot.
std::u16string GetExtension(std::string_view path) {
    // The post-decrement test lets an empty path skip the loop and visits index 0 last.
    for (std::size_t i = path.size(); i-- > 0;) {
        const char c = path[i];
        if (c == '/' || c == '\\') break;
        if (c == '.') {
            // A trailing dot ends the search outright, so "a.b." gives empty rather than ".b.".
            if (i + 1 == path.size()) break;
            return Platform::Text::FromUtf8(path.substr(i));
        }
    }
    return {};
}

// Registration order is match order, because lookups return the first translator that accepts.
Graphics3DTranslatorFactory& Graphics3DTranslatorFactory::WithDefaultTranslators() {
    Translators.push_back(std::make_unique<SEModel::SEModelTranslator>());
    Translators.push_back(std::make_unique<SEAnim::SEAnimTranslator>());
    Translators.push_back(std::make_unique<Cast::CastTranslator>());
    Translators.push_back(std::make_unique<CoDXAsset::CoDXModelTranslator>());
    return *this;
}

bool Graphics3DTranslatorFactory::TryGetTranslator(const Graphics3DScene& scene, Platform::Stream* stream,
                                                   const std::string& path,
                                                   Graphics3DTranslator*& translator) const {
    // Cleared first, so every false return leaves it null.
    translator = nullptr;
    const std::u16string extension = GetExtension(path);
    if (stream == nullptr) {
        for (const auto& candidate : Translators) {
            for (const std::u16string& own : candidate->Extensions()) {
                // Plain equality, so the match is case-sensitive and an empty extension matches
                // only an empty entry.
                if (own == extension) {
                    translator = candidate.get();
                    return true;
                }
            }
        }
        return false;
    }

    // One read request only: whatever it delivers is the header.
    std::array<std::uint8_t, 512> buffer{};
    // got may be below 512, or zero; only those bytes form the header.
    const std::size_t got = stream->Read(buffer);
    // Rewinds to 0, not to the position the read started from.
    stream->SetPosition(0);
    const std::span<const std::uint8_t> header(buffer.data(), got);
    // Always holds a value, even an empty string, so the translators decide about blanks, not the
    // factory.
    const std::optional<std::u16string> offered(extension);
    for (const auto& candidate : Translators) {
        if (candidate->IsValid(scene, header, stream, path, offered)) {
            translator = candidate.get();
            return true;
        }
    }
    return false;
}

bool Graphics3DTranslatorFactory::TrySaveStream(const Graphics3DScene& scene, Platform::Stream& stream,
                                                const std::string& path) const {
    Graphics3DTranslator* translator = nullptr;
    // No stream is passed, so the choice rests on the extension alone.
    if (!TryGetTranslator(scene, nullptr, path, translator)) return false;
    // Refused before Write, so nothing reaches the stream.
    if (!translator->SupportsReading()) return false;
    translator->Write(stream, path, scene);
    return true;
}

void Graphics3DTranslatorFactory::SaveObject(Platform::Stream& stream, const std::string& path,
                                             Graphics3DObject& object) const {
    const Graphics3DScene scene(object);
    // Only a missing translator maps to this error; exceptions from Write pass through unchanged.
    if (!TrySaveStream(scene, stream, path)) throw Unknown3DFileFormatException();
}

void Graphics3DTranslatorFactory::SaveObject(const std::string& path, Graphics3DObject& object) const {
    // Created before a translator is chosen: a path nobody takes leaves an empty
    // file. The unique_ptr closes it when an error passes.
    const std::unique_ptr<Platform::FileStream> file = Platform::FileStream::Create(path);
    SaveObject(*file, path, object);
    file->Close();
}

}  // namespace Ostrel::Graphics3D::Translation
