// Hostile archives must not exhaust the machine: thousands of pack data files
// stay within a bounded number of open files, and a directory chain 100,000
// deep mounts, walks and converts without deep recursion or quadratic work.
#include "archive/pack2_file_system.h"
#include "archive/pack_reference.h"
#include "io/virtual_directory.h"
#include "platform/errors.h"
#include "platform/memory.h"
#include "resources/mesh_resource.h"
#include "support/archive_builder.h"
#include "support/mesh_body_builder.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace Sorvane;
using namespace Sorvane::Testing;
using Ostrel::IO::FileSystem::SearchScope;
using Ostrel::IO::FileSystem::VirtualFile;
namespace fs = std::filesystem;

// Lowers the limit on open files for the test's duration, so that opening
// without bound fails here whatever the machine allows.
#ifdef _WIN32
// The C runtime's limit on open streams, which every file stream counts against.
class OpenFileLimit {
public:
    explicit OpenFileLimit(int limit) : saved_(_getmaxstdio()) { _setmaxstdio(std::min(limit, saved_)); }
    ~OpenFileLimit() { _setmaxstdio(saved_); }

private:
    int saved_;
};
#else
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t limit) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(limit, saved_.rlim_max);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};
#endif

// Runs in a directory of its own, so the side files and output stay there.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path) : saved_(fs::current_path()) { fs::current_path(path); }
    ~WorkingDirectory() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

Platform::Bytes PackContent(int table, int pack) {
    const std::string text = "table " + std::to_string(table) + ", pack " + std::to_string(pack);
    return Platform::Bytes(text.begin(), text.end());
}

TEST(HostileArchive, KeepsOpenPackFilesBoundedAcrossThousandsOfPacks) {
    // A buffer record addresses one of 256 packs, so several tables name them.
    constexpr int Tables = 12;
    constexpr int PacksPerTable = 250;
    const TempDirectory temp;
    Pack2FileSystem fileSystem;
    std::vector<std::vector<Pack2File*>> files(Tables);
    for (int t = 0; t < Tables; ++t) {
        ArchiveBuilder builder(temp.Path(), "table" + std::to_string(t) + ".rmdtoc");
        const int directory = builder.AddDirectory("packs");
        std::vector<int> ids;
        for (int p = 0; p < PacksPerTable; ++p) {
            const std::string name = "t" + std::to_string(t) + "_" + std::to_string(p) + ".pack";
            const int pack = builder.AddReference(name);
            const Platform::Bytes content = PackContent(t, p);
            std::ofstream(temp / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
            FileOptions options;
            options.rawBuffers = EncodeBufferRecord(0x00, static_cast<std::uint8_t>(pack), 0,
                                                    static_cast<std::int32_t>(content.size()));
            options.size = static_cast<std::int32_t>(content.size());
            ids.push_back(builder.AddFile(directory, "f" + std::to_string(p) + ".bin", {}, options));
        }
        const TocImage image = builder.Image();
        builder.Write(image);
        Pack2Toc& toc = fileSystem.MountTOC(builder.TocPath());
        for (const int id : ids) files[t].push_back(toc.Files()[image.fileRecord[id]].get());
    }

    const OpenFileLimit limit(MaxOpenPackFiles + 128);
    for (int t = 0; t < Tables; ++t) {
        for (int p = 0; p < PacksPerTable; ++p) {
            ASSERT_EQ(files[t][p]->ReadAllBytes(), PackContent(t, p)) << t << "/" << p;
        }
        EXPECT_LE(PackReference::OpenCount(), MaxOpenPackFiles);
    }

    // The least recently read were closed to make room; reading them again reopens them.
    const Pack2Toc& first = files[0][0]->Toc();
    EXPECT_EQ(first.References()[0].Stream(), nullptr);
    EXPECT_EQ(files[0][0]->ReadAllBytes(), PackContent(0, 0));
    EXPECT_NE(first.References()[0].Stream(), nullptr);
    EXPECT_EQ(PackReference::OpenCount(), MaxOpenPackFiles);
}

long PeakResidentKilobytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

TEST(HostileArchive, MountsABodyClaimedFarBeyondItsStoredBytesWithoutTouchingTheClaim) {
    // One LZ4 buffer of a few hundred bytes claims 512 MiB; a class table
    // placed deep in the part it never yields reads as zeros.
    constexpr std::int32_t Claimed = 512 << 20;
    constexpr std::int32_t ClassTableAt = 300 << 20;
    const TempDirectory temp;
    ArchiveBuilder builder(temp.Path(), "claims.rmdtoc");
    builder.AddDirectory("d");
    TocImage image = builder.Image();
    image.bodyChunks = {{image.body.size(), BufferKind::LZ4, 0, Claimed}};
    image.header.classOffset = ClassTableAt;
    image.header.classCount = 1;
    builder.Write(image);

    const long before = PeakResidentKilobytes();
    Pack2FileSystem fileSystem;
    const Pack2Toc& toc = fileSystem.MountTOC(builder.TocPath());
    EXPECT_EQ(toc.Classes(), std::vector<std::u16string>{u""});
    EXPECT_EQ(toc.Directories().size(), 1u);
    // Clearing the unyielded claim would have touched all 512 MiB.
    EXPECT_LT(PeakResidentKilobytes() - before, 256L * 1024);
}

TEST(HostileArchive, SharesOneCopyOfTheMetadataThatManyRecordsName) {
    // Every record names a 1 MiB metadata block, half of them the whole one
    // and half a tail of it. The block repeats an empty header every 8 bytes,
    // so each tail is a block of its own, without the resource record.
    constexpr std::size_t BlockSize = 1 << 20;
    constexpr int Files = 256;
    const TempDirectory temp;
    ArchiveBuilder builder(temp.Path(), "shared.rmdtoc");
    const int directory = builder.AddDirectory("d");
    Platform::Bytes block;
    while (block.size() < BlockSize) {
        const Platform::Bytes header = EncodeMetadataBlock({}, {});
        block.insert(block.end(), header.begin(), header.end());
    }
    FileOptions withBlock;
    withBlock.rawMetadata = block;
    std::vector<int> ids = {builder.AddFile(directory, "f0.bin", {}, withBlock)};
    for (int i = 1; i < Files; ++i) ids.push_back(builder.AddFile(directory, "f" + std::to_string(i) + ".bin", {}));
    TocImage image = builder.Image();
    const std::size_t first = image.fileRecord[static_cast<std::size_t>(ids[0])];
    const std::int32_t blockOffset = image.FileFieldValue(first, FileField::MetadataOffset);
    for (int i = 1; i < Files; ++i) {
        const std::int32_t skipped = i % 2 == 0 ? 0 : 8 * i;
        const std::size_t record = image.fileRecord[static_cast<std::size_t>(ids[static_cast<std::size_t>(i)])];
        image.PatchFile(record, FileField::MetadataOffset, blockOffset + skipped);
        image.PatchFile(record, FileField::MetadataSize, static_cast<std::int32_t>(BlockSize) - skipped);
    }
    builder.Write(image);

    const long before = PeakResidentKilobytes();
    Pack2FileSystem fileSystem;
    const Pack2Toc& toc = fileSystem.MountTOC(builder.TocPath());
    // Copies of their own would take 256 MiB.
    EXPECT_LT(PeakResidentKilobytes() - before, 64L * 1024);
    for (int i = 0; i < Files; ++i) {
        const std::size_t skipped = i % 2 == 0 ? 0 : 8 * static_cast<std::size_t>(i);
        const std::span<const std::uint8_t> metadata =
            toc.Files()[image.fileRecord[static_cast<std::size_t>(ids[static_cast<std::size_t>(i)])]]->Metadata();
        ASSERT_TRUE(std::equal(metadata.begin(), metadata.end(), block.begin() + static_cast<std::ptrdiff_t>(skipped),
                               block.end()))
            << i;
    }
}

TEST(HostileArchive, ReadsAFileClaimedFarBeyondItsBuffersWithoutTouchingTheClaim) {
    // One stored buffer of 16 bytes in a file that claims 512 MiB. Read twice
    // under the converter's own heap policy, which keeps freed memory: the
    // second read must not clear what the first one left behind either.
    Platform::KeepFreedMemory();
    constexpr std::int32_t Claimed = 512 << 20;
    const Platform::Bytes content = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const TempDirectory temp;
    ArchiveBuilder builder(temp.Path(), "claims.rmdtoc");
    builder.AddPack("claims.pack");
    FileOptions options;
    options.size = Claimed;
    const int id = builder.AddFile(builder.AddDirectory("d"), "big.bin", content, options);
    const TocImage image = builder.Image();
    builder.Write(image);
    Pack2FileSystem fileSystem;
    Pack2File& file = *fileSystem.MountTOC(builder.TocPath()).Files()[image.fileRecord[static_cast<std::size_t>(id)]];

    const long before = PeakResidentKilobytes();
    for (int read = 0; read < 2; ++read) {
        const Platform::ByteArray bytes = file.ReadAllBytes();
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(Claimed));
        EXPECT_TRUE(std::equal(content.begin(), content.end(), bytes.begin()));
        EXPECT_EQ(bytes[static_cast<std::size_t>(Claimed) - 1], 0);
    }
    // Clearing the claim would have touched all 512 MiB.
    EXPECT_LT(PeakResidentKilobytes() - before, 64L * 1024);
}

BuiltMeshBody Triangle(std::uint64_t materialId) {
    MeshBodySpec spec;
    spec.skippedBlocks.clear();
    spec.materialIds = {materialId};
    spec.vertexLayout = StandardLayout(false);
    for (std::int16_t i = 0; i < 3; ++i) {
        StandardVertex vertex;
        vertex.position = {static_cast<std::int16_t>(i * 1000), 0, 0, 0};
        spec.vertices.push_back(ToVertexSpec(vertex, false));
    }
    MeshPartSpec& part = spec.parts.emplace_back();
    part.triangles = {{0, 1, 2}};
    return BuildMeshBody(spec);
}

TEST(HostileArchive, MountsWalksAndConvertsInADirectoryChainAHundredThousandDeep) {
    constexpr int Depth = 100'000;
    constexpr int ShallowDepth = 40;
    constexpr std::uint64_t MaterialId = 77;
    const TempDirectory temp;
    const auto started = std::chrono::steady_clock::now();

    ArchiveBuilder builder(temp.Path(), "deep.rmdtoc");
    builder.AddPack("deep.pack");
    int directory = ArchiveBuilder::NoParent;
    for (int level = 1; level <= Depth; ++level) {
        directory = builder.AddDirectory("d", directory);
        if (level == ShallowDepth) AddMeshFile(builder, directory, "shallow.binfbx", Triangle(MaterialId));
    }
    AddMeshFile(builder, directory, "deep.binfbx", Triangle(MaterialId));
    AddResourceFile(builder, directory, "steel.material", Platform::Bytes{1}, MaterialId);
    TocImage image = builder.Image();
    // A stored buffer of the table's body holds at most about 2 MB.
    image.bodyChunks = SplitIntoChunks(image.body.size(), 1 << 20);
    builder.Write(image);

    Pack2FileSystem fileSystem;
    fileSystem.MountTOC(builder.TocPath());

    std::size_t directories = 0;
    for (auto* found : fileSystem.Root().EnumerateDirectories(std::nullopt, u"*", SearchScope::AllLevels)) {
        (void)found;
        ++directories;
    }
    EXPECT_EQ(directories, std::size_t{Depth} + 1);  // the table's own directory, then the chain

    std::vector<VirtualFile*> meshes;
    for (VirtualFile* file : fileSystem.Root().EnumerateFiles(std::nullopt, u"*.binfbx", SearchScope::AllLevels)) {
        meshes.push_back(file);
    }
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->Name(), u"shallow.binfbx");
    EXPECT_EQ(meshes[1]->FullPath().size(), std::size_t{4 + 2 * Depth + 1 + 11});  // deep/d/.../d/deep.binfbx

    // The shallow mesh converts; the deep one's output path is longer than
    // any file system takes, which costs that mesh only, with the system's error.
    const TempDirectory work;
    {
        const WorkingDirectory inWork(work.Path());
        const Resources::MeshResource converter;
        converter.Parse(fileSystem, *meshes[0], u"");
        std::string shallow = "deep";
        for (int level = 0; level < ShallowDepth; ++level) shallow += "/d";
        EXPECT_TRUE(fs::is_regular_file(fs::path(shallow) / "shallow.binfbx.cast"));
        EXPECT_THROW(converter.Parse(fileSystem, *meshes[1], u""), Platform::IOException);
    }

    // Linear work: a quadratic walk over 100,000 levels would take hours.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(2));
}

}  // namespace
