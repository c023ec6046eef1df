// Mounting a hostile table of contents, then doing with it what the driver
// does: walk the tree, and read every file and its metadata records.
#include "archive/pack2_file_system.h"
#include "archive/resource_metadata.h"
#include "fuzz/fuzz_support.h"
#include "io/virtual_directory.h"
#include "numerics/conversions.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "resources/mesh_metadata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Sorvane::Fuzz {
namespace {

using Ostrel::IO::FileSystem::SearchScope;

// A file may claim any size up to 2 GiB and reading it gives that many bytes
// (zeros where no buffer writes); the cost is the claim's, not a fault. Keep
// the fuzzer on the paths instead of on allocating.
constexpr std::int64_t MaxReadSize = 8 << 20;

// The same holds for the table's own body: its records may claim up to
// 2 GiB, which mounting allocates as untouched zeros; only the sanitizers'
// bookkeeping of so large a block costs time. Tables that claim more than
// this are left out.
constexpr std::int64_t MaxBodySize = 8 << 20;

std::int32_t LoadInt32(Input bytes, std::size_t at) {
    std::int32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The body length the table's own records claim, summed as mounting sums it.
std::int32_t ClaimedBodySize(Input toc) {
    constexpr std::size_t HeaderBlock = 4096;
    if (toc.size() < HeaderBlock) return 0;
    const std::uint64_t start = static_cast<std::uint32_t>(LoadInt32(toc, 8));
    const std::uint64_t length = static_cast<std::uint32_t>(LoadInt32(toc, 12));
    if (start > HeaderBlock || HeaderBlock - start < length) return 0;
    std::int32_t total = 0;
    for (std::uint64_t position = 0; position < length && length - position >= 12;
         position += 16 + 8 * std::uint64_t{toc[start + position] & 0x0Fu}) {
        total = Ostrel::Numerics::WrapAdd(total, LoadInt32(toc, start + position + 8));
    }
    return total;
}

// Every pack data file of the table is the scratch pack, whatever the table
// names: a fuzzed name must not reach the machine's own files.
void PointReferencesAt(Pack2Toc& toc, const std::string& packPath) {
    for (PackReference& reference : toc.References()) {
        if (reference.FilePath() != packPath) reference = PackReference(packPath);
    }
}

void ReadFile(Pack2File& file, const std::string& packPath) {
    PointReferencesAt(file.Toc(), packPath);
    if (file.Size() <= MaxReadSize) {
        try {
            const Platform::Bytes content = file.ReadAllBytes();
            if (static_cast<std::int64_t>(content.size()) != file.Size()) Fail("content size differs from file size");
        } catch (const Platform::Exception&) {
        }
    }
    try {
        std::unique_ptr<Metadatas::ResourceMetadata> resource;
        file.TryParseMetadata(Metadatas::ResourceMetadata::ClassName, resource);
    } catch (const Platform::Exception&) {
    }
    try {
        std::unique_ptr<Metadatas::MeshMetadata> mesh;
        if (file.TryParseMetadata(u"rend::MeshMetadata", mesh) && mesh->Layouts.empty()) Fail("no mesh layout");
    } catch (const Platform::Exception&) {
    }
}

}  // namespace

void MountToc(Input input) {
    const Split parts = SplitPrefixed(input);
    if (ClaimedBodySize(parts.First) > MaxBodySize) return;
    const std::string tocPath = Platform::Path::Join(ScratchDirectory(), "fuzz.rmdtoc");
    const std::string packPath = Platform::Path::Join(ScratchDirectory(), "fuzz.pack");
    WriteFile(tocPath, parts.First);
    WriteFile(packPath, parts.Rest);

    Pack2FileSystem fileSystem;
    bool mounted = false;
    try {
        fileSystem.MountTOC(tocPath);
        mounted = true;
    } catch (const Platform::Exception& error) {
        // A failed mount keeps its top directory and indexed files: walk them too.
        if (std::getenv("SORVANE_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "mount refused: %s\n", error.Message().c_str());
    }
    if (mounted != (fileSystem.Tocs().size() == 1)) Fail("mounted table not listed");

    std::vector<Pack2File*> files;
    for (Ostrel::IO::FileSystem::VirtualDirectory* directory :
         fileSystem.Root().EnumerateDirectories(std::nullopt, u"*", SearchScope::AllLevels)) {
        directory->FullPath();
    }
    for (Ostrel::IO::FileSystem::VirtualFile* file :
         fileSystem.Root().EnumerateFiles(std::nullopt, u"*", SearchScope::AllLevels)) {
        file->FullPath();
        auto* packFile = dynamic_cast<Pack2File*>(file);
        if (packFile == nullptr) Fail("a mounted file is not a pack file");
        files.push_back(packFile);
    }
    for (const auto& [id, file] : fileSystem.ResourceFiles()) files.push_back(file);
    for (const Pack2Toc* toc : fileSystem.Tocs()) {
        for (const auto& file : toc->Files()) files.push_back(file.get());
    }

    std::unordered_set<Pack2File*> seen;
    for (Pack2File* file : files) {
        if (seen.insert(file).second) ReadFile(*file, packPath);
    }
}

}  // namespace Sorvane::Fuzz
