// The factory: the extension rule, the registration order, how a translator is
// chosen and what the file form of Save leaves on disk when saving fails.
#include "export/cast/cast_translator.h"
#include "export/seanim/seanim_translator.h"
#include "export/semodel/semodel_translator.h"
#include "export/translator_factory.h"
#include "export/xmodel/codx_model_translator.h"
#include "platform/errors.h"
#include "scene/scene.h"
#include "support/cast_reader.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using namespace Ostrel::Graphics3D;
using Ostrel::Graphics3D::Translation::GetExtension;
using Ostrel::Graphics3D::Translation::Graphics3DTranslatorFactory;
using Ostrel::Graphics3D::Translation::Unknown3DFileFormatException;
using Sorvane::Testing::TempDirectory;

// The message that Unknown3DFileFormatException carries.
const char* const UnknownFormatMessage =
    "Exception of type 'Ostrel.Graphics3D.Translation.Unknown3DFileFormatException' was thrown.";

// std::filesystem::file_size throws if the file is missing, which fails the test instead of
// returning a size.
std::uintmax_t FileSize(const std::string& path) { return std::filesystem::file_size(path); }

// A model that the Cast translator can write: one mesh with one material.
struct SmallModel {
    Model model{u"vek"};
    SmallModel() {
        // The model owns the material, and the mesh holds a raw pointer to it. The Cast writer
        // rejects a mesh without a material, as a later test shows.
        auto material = std::make_unique<Material>(u"stone");
        auto mesh = std::make_unique<Mesh>();
        mesh->Positions.Add({1, 2, 3});
        mesh->Materials.push_back(material.get());
        model.Materials.push_back(std::move(material));
        model.Meshes.push_back(std::move(mesh));
    }
};

// Records what the factory hands to IsValid.
class RecordingTranslator final : public Graphics3DTranslator {
public:
    // When saving, the factory skips translators that report no reading support.
    bool SupportsReading() const override { return readable; }
    std::vector<std::u16string> Extensions() const override { return {u".rec"}; }
    // Counts calls so a test can prove the factory never wrote through this translator.
    void Write(Platform::Stream&, const std::string&, const Graphics3DScene&) override { ++writes; }
    bool IsValid(const Graphics3DScene& scene, std::span<const std::uint8_t> header, Platform::Stream* stream,
                 const std::string& path, const std::optional<std::u16string>& extension) const override {
        // Copies the header and extension the factory passed, then lets the base rule decide. In
        // the tests below that rule accepts ".rec" and refuses ".other".
        seenHeader.assign(header.begin(), header.end());
        seenExtension = extension;
        return Graphics3DTranslator::IsValid(scene, header, stream, path, extension);
    }

    bool readable = true;
    int writes = 0;
    // These fields are mutable because IsValid is const.
    mutable std::vector<std::uint8_t> seenHeader;
    mutable std::optional<std::u16string> seenExtension;
};

TEST(Extension, TakesTheLastDotOfTheFileName) {
    const struct {
        const char* path;
        const char16_t* extension;
    } cases[] = {
        {"out/model.cast", u".cast"},
        {"model.tar.cast", u".cast"},
        {"model.CAST", u".CAST"},
        {".cast", u".cast"},
        {"model", u""},
        {"model.", u""},
        {"dir.v2/model", u""},
        {"dir.v2\\model", u""},
        {"dir\\model.semodel", u".semodel"},
        {"", u""},
    };
    // The extension starts at the last dot after the last '/' or '\\'. A dot only in a directory
    // name, or a trailing dot, gives an empty extension. Case is kept.
    for (const auto& c : cases) EXPECT_EQ(GetExtension(c.path), c.extension) << c.path;
}

TEST(Graphics3DTranslatorFactory, RegistersTheDefaultTranslatorsInOrder) {
    Graphics3DTranslatorFactory factory;
    EXPECT_TRUE(factory.Translators.empty());
    Graphics3DTranslatorFactory& chained = factory.WithDefaultTranslators();
    // WithDefaultTranslators returns the factory itself so calls can chain.
    EXPECT_EQ(&chained, &factory);
    ASSERT_EQ(factory.Translators.size(), 4u);
    // typeid on a reference to a polymorphic object gives its dynamic type, so this reports which
    // translator class sits in slot i.
    const auto kind = [&factory](std::size_t i) -> const std::type_info& {
        const Graphics3DTranslator& translator = *factory.Translators[i];
        return typeid(translator);
    };
    EXPECT_EQ(kind(0), typeid(SEModel::SEModelTranslator));
    EXPECT_EQ(kind(1), typeid(SEAnim::SEAnimTranslator));
    EXPECT_EQ(kind(2), typeid(Cast::CastTranslator));
    EXPECT_EQ(kind(3), typeid(CoDXAsset::CoDXModelTranslator));
    // The xmodel translator owns two extensions.
    EXPECT_EQ(factory.Translators[3]->Extensions(), (std::vector<std::u16string>{u".xmodel_bin", u".xmodel_export"}));
    // Every default translator reports reading support, which the factory requires before writing.
    for (const auto& translator : factory.Translators) EXPECT_TRUE(translator->SupportsReading());

    // A second call appends four more; the first of each kind still wins.
    factory.WithDefaultTranslators();
    ASSERT_EQ(factory.Translators.size(), 8u);
    SmallModel small;
    const Graphics3DScene scene(small.model);
    Graphics3DTranslator* found = nullptr;
    // The search runs from the front, so the Cast translator in slot 2 wins over its duplicate in
    // slot 6.
    ASSERT_TRUE(factory.TryGetTranslator(scene, nullptr, "a.cast", found));
    EXPECT_EQ(found, factory.Translators[2].get());
}

TEST(Graphics3DTranslatorFactory, ChoosesByExactExtension) {
    Graphics3DTranslatorFactory factory;
    factory.WithDefaultTranslators();
    SmallModel small;
    const Graphics3DScene scene(small.model);
    const struct {
        const char* path;
        int index;  // -1: no translator
    } cases[] = {
        {"a.semodel", 0}, {"a.seanim", 1},      {"a.cast", 2},  {"a.xmodel_bin", 3}, {"a.xmodel_export", 3},
        {"a.CAST", -1},   {"a.Cast", -1},       {"a", -1},      {"a.", -1},          {"cast", -1},
        {"a.cast/b", -1}, {"a.semodel ", -1},
    };
    RecordingTranslator stale;
    for (const auto& c : cases) {
        // found starts as a stale non-null pointer, to prove that a miss writes nullptr.
        Graphics3DTranslator* found = &stale;  // a miss must reset it
        // Matching is exact and case-sensitive. "a.CAST", a trailing space, an empty extension and
        // a dot in a directory all miss.
        const bool ok = factory.TryGetTranslator(scene, nullptr, c.path, found);
        EXPECT_EQ(ok, c.index >= 0) << c.path;
        EXPECT_EQ(found, c.index >= 0 ? factory.Translators[static_cast<std::size_t>(c.index)].get() : nullptr)
            << c.path;
    }
}

TEST(Graphics3DTranslatorFactory, WhiteSpaceExtensionsAreRefusedByTheSETranslators) {
    SmallModel small;
    const Graphics3DScene scene(small.model);
    const SEModel::SEModelTranslator semodel;
    const SEAnim::SEAnimTranslator seanim;
    for (const Graphics3DTranslator* translator : {static_cast<const Graphics3DTranslator*>(&semodel),
                                                   static_cast<const Graphics3DTranslator*>(&seanim)}) {
        // A missing extension, an empty one and whitespace are all refused. A matching extension
        // must also match in case.
        EXPECT_FALSE(translator->IsValid(scene, {}, nullptr, "", std::nullopt));
        EXPECT_FALSE(translator->IsValid(scene, {}, nullptr, "", u""));
        EXPECT_FALSE(translator->IsValid(scene, {}, nullptr, "", u" \t"));
    }
    EXPECT_TRUE(semodel.IsValid(scene, {}, nullptr, "", u".semodel"));
    EXPECT_FALSE(semodel.IsValid(scene, {}, nullptr, "", u".SEMODEL"));
    EXPECT_TRUE(seanim.IsValid(scene, {}, nullptr, "", u".seanim"));
    // Cast refuses a missing extension too.
    EXPECT_FALSE(Cast::CastTranslator().IsValid(scene, {}, nullptr, "", std::nullopt));
}

TEST(Graphics3DTranslatorFactory, WithAStreamReadsOneHeaderAndRewinds) {
    Graphics3DTranslatorFactory factory;
    auto recording = std::make_unique<RecordingTranslator>();
    RecordingTranslator& recorder = *recording;
    factory.Translators.push_back(std::move(recording));
    SmallModel small;
    const Graphics3DScene scene(small.model);

    Platform::MemoryStream stream(Platform::Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The header is read from the current position, not from the start.
    stream.SetPosition(3);
    Graphics3DTranslator* found = nullptr;
    ASSERT_TRUE(factory.TryGetTranslator(scene, &stream, "x.rec", found));
    EXPECT_EQ(found, &recorder);
    // The header holds the seven bytes from position 3 to the end. Afterwards the stream is
    // rewound to 0, not back to 3.
    EXPECT_EQ(recorder.seenHeader, (std::vector<std::uint8_t>{4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(recorder.seenExtension, std::optional<std::u16string>(u".rec"));
    EXPECT_EQ(stream.Position(), 0);

    // A stream longer than the header: exactly 512 bytes are offered.
    Platform::MemoryStream longer(Platform::Bytes(600, 0xAB));
    // The recorder is still asked and sees a full header, but ".other" is refused, so nothing
    // matches and found is reset.
    ASSERT_FALSE(factory.TryGetTranslator(scene, &longer, "x.other", found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(recorder.seenHeader.size(), 512u);
    EXPECT_EQ(longer.Position(), 0);
}

TEST(Graphics3DTranslatorFactory, SavesByThePathNotByTheStreamContent) {
    SmallModel small;
    Platform::MemoryStream castFile;
    // The stream form of Save picks the translator from the path and leaves the stream open.
    Graphics3DTranslatorFactory().WithDefaultTranslators().Save(castFile, "m.cast", small.model);
    ASSERT_GE(castFile.Data().size(), 4u);
    EXPECT_EQ(std::string(castFile.Data().begin(), castFile.Data().begin() + 4), "cast");
    EXPECT_TRUE(castFile.IsOpen());

    // The stream already holds a Cast file at its start; the path still decides.
    castFile.SetPosition(0);
    const Graphics3DScene scene(small.model);
    // TrySaveStream does not read the stream to choose a translator. The Cast magic at the start
    // is ignored, and the SEModel writer overwrites it from position 0.
    ASSERT_TRUE(Graphics3DTranslatorFactory().WithDefaultTranslators().TrySaveStream(scene, castFile, "m.semodel"));
    EXPECT_EQ(std::string(castFile.Data().begin(), castFile.Data().begin() + 7), "SEModel");
}

TEST(Graphics3DTranslatorFactory, RejectsPathsNoTranslatorTakes) {
    SmallModel small;
    const Graphics3DScene scene(small.model);
    Platform::MemoryStream stream;
    // A factory built without WithDefaultTranslators has no translators, so even ".cast" fails.
    // TrySaveStream returns false, Save throws, and nothing is written.
    EXPECT_FALSE(Graphics3DTranslatorFactory().TrySaveStream(scene, stream, "m.cast"));
    try {
        Graphics3DTranslatorFactory().Save(stream, "m.cast", small.model);
        FAIL();
    } catch (const Unknown3DFileFormatException& e) {
        EXPECT_EQ(e.Message(), UnknownFormatMessage);
        EXPECT_EQ(e.TypeName(), "Ostrel.Graphics3D.Translation.Unknown3DFileFormatException");
    }
    EXPECT_EQ(stream.Length(), 0);

    // A translator that cannot read is never asked to write.
    Graphics3DTranslatorFactory factory;
    auto recording = std::make_unique<RecordingTranslator>();
    recording->readable = false;
    RecordingTranslator& recorder = *recording;
    factory.Translators.push_back(std::move(recording));
    EXPECT_FALSE(factory.TrySaveStream(scene, stream, "m.rec"));
    EXPECT_THROW(factory.Save(stream, "m.rec", small.model), Unknown3DFileFormatException);
    // The extension matched, yet the translator that cannot read is skipped.
    EXPECT_EQ(recorder.writes, 0);
}

TEST(Graphics3DTranslatorFactoryFile, WritesACastFileThatReadsBack) {
    TempDirectory directory;
    SmallModel small;
    const std::string path = directory / "vek.cast";
    Graphics3DTranslatorFactory().WithDefaultTranslators().Save(path, small.model);
    // The file reads back through the test's Cast reader, and the model lands as the second child
    // node.
    const auto root = Sorvane::Testing::ReadCastFile(path);
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[1].Kind(), "modl");
}

TEST(Graphics3DTranslatorFactoryFile, RejectsUnknownExtensionsLeavingAnEmptyFile) {
    TempDirectory directory;
    SmallModel small;
    for (const char* name : {"vek.CAST", "vek", "vek.", "vek.obj"}) {
        const std::string path = directory / name;
        {
            // The inner scope closes the file stream, so the old content is on disk before Save.
            std::ofstream(path) << "old content";
        }
        try {
            Graphics3DTranslatorFactory().WithDefaultTranslators().Save(path, small.model);
            FAIL() << name;
        } catch (const Unknown3DFileFormatException& e) {
            EXPECT_EQ(e.Message(), UnknownFormatMessage);
        }
        // A refused extension still leaves the file in place with its old content gone.
        ASSERT_TRUE(std::filesystem::exists(path)) << name;
        EXPECT_EQ(FileSize(path), 0u) << name;
    }
    // A factory without translators takes nothing, not even ".cast".
    const std::string path = directory / "empty-factory.cast";
    EXPECT_THROW(Graphics3DTranslatorFactory().Save(path, small.model), Unknown3DFileFormatException);
    // Even a factory with no translators leaves the file empty.
    EXPECT_EQ(FileSize(path), 0u);
}

TEST(Graphics3DTranslatorFactoryFile, RejectsXModelAsNotImplemented) {
    TempDirectory directory;
    SmallModel small;
    for (const char* name : {"vek.xmodel_bin", "vek.xmodel_export"}) {
        const std::string path = directory / name;
        try {
            Graphics3DTranslatorFactory().WithDefaultTranslators().Save(path, small.model);
            FAIL() << name;
        } catch (const Platform::NotImplementedException& e) {
            // The xmodel translators are chosen, but their writer throws. The file exists and
            // stays empty.
            EXPECT_EQ(e.Message(), "The method or operation is not implemented.");
        }
        EXPECT_EQ(FileSize(path), 0u) << name;
    }
    Platform::MemoryStream stream;
    EXPECT_THROW(CoDXAsset::CoDXModelTranslator().Write(stream, "a.xmodel_bin", Graphics3DScene(small.model)),
                 Platform::NotImplementedException);
    // The writer throws before writing anything.
    EXPECT_EQ(stream.Length(), 0);
}

TEST(Graphics3DTranslatorFactoryFile, RejectsMeshWithoutMaterialLeavingAnEmptyFile) {
    TempDirectory directory;
    SmallModel small;
    // With its only material removed, the mesh makes the Cast writer throw.
    small.model.Meshes.front()->Materials.clear();
    const std::string path = directory / "vek.cast";
    try {
        Graphics3DTranslatorFactory().WithDefaultTranslators().Save(path, small.model);
        FAIL();
    } catch (const Platform::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.Message(),
                  "Index was out of range. Must be non-negative and less than the size of the collection. "
                  "(Parameter 'index')");
    }
    // No partial Cast output is left in the file.
    EXPECT_EQ(FileSize(path), 0u);
}

TEST(Graphics3DTranslatorFactoryFile, SavesAnAnimationWhoseWriterClosesTheFile) {
    TempDirectory directory;
    Skeletal::SkeletonAnimation animation(u"walk");
    const std::string path = directory / "walk.seanim";
    // The SEAnim writer closes the stream itself. Save still completes and leaves the 36-byte
    // header of an empty animation.
    Graphics3DTranslatorFactory().WithDefaultTranslators().Save(path, animation);
    EXPECT_EQ(FileSize(path), 36u);
}

TEST(Graphics3DTranslatorFactoryFile, RejectsAMissingDirectoryBeforeAnyTranslator) {
    TempDirectory directory;
    SmallModel small;
    // The missing directory is reported even though this factory has no translators and ".obj"
    // would be refused anyway.
    EXPECT_THROW(Graphics3DTranslatorFactory().Save(directory / "missing/vek.obj", small.model),
                 Platform::DirectoryNotFoundException);
}

}  // namespace
