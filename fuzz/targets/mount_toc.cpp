// Mounting a hostile table of contents, then doing with it what the driver
// does: walk the tree, and read every file and its metadata records.
#include "archive/pack2_file_system.h"
#include "archive/resource_metadata.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_archive.h"
#include "io/virtual_directory.h"
#include "platform/errors.h"
#include "resources/mesh_metadata.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Sorvane::Fuzz {
namespace {

using Ostrel::IO::FileSystem::SearchScope;

// Reads one file's content and then tries both record kinds, each step in its own try, so that a
// refused content read still lets the metadata records be parsed.
void ReadFile(Pack2File& file, const std::string& packPath) {
    // ReadAllBytes opens its streams through the table's references, so they are pointed at the
    // scratch pack before any buffer is read.
    PointReferencesAt(file.Toc(), packPath);
    // ReadAllBytes allocates the claimed size up front, so a larger claim skips the content read
    // while its records are still parsed.
    if (file.Size() <= MaxClaimedSize) {
        try {
            const Platform::ByteArray content = file.ReadAllBytes();
            // A content read that completes must come back exactly as long as the file claims.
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
    const std::optional<ScratchArchive> archive = WriteScratchArchive(input);
    if (!archive) return;

    Pack2FileSystem fileSystem;
    bool mounted = false;
    try {
        fileSystem.MountTOC(archive->TocPath);
        mounted = true;
    } catch (const Platform::Exception& error) {
        // A failed mount keeps its top directory and indexed files: walk them too.
        Refused(error);
    }
    // Tocs() must list one table exactly when MountTOC returned, and none when it threw.
    if (mounted != (fileSystem.Tocs().size() == 1)) Fail("mounted table not listed");

    // Files are gathered from the tree walk, the resource index and each table's own list, so a
    // file that only one of these routes reaches is read too.
    std::vector<Pack2File*> files;
    for (Ostrel::IO::FileSystem::VirtualDirectory* directory :
         fileSystem.Root().EnumerateDirectories(std::nullopt, u"*", SearchScope::AllLevels)) {
        directory->FullPath();
    }
    for (Ostrel::IO::FileSystem::VirtualFile* file :
         fileSystem.Root().EnumerateFiles(std::nullopt, u"*", SearchScope::AllLevels)) {
        file->FullPath();
        auto* packFile = dynamic_cast<Pack2File*>(file);
        // Every file in the mounted tree must be a Pack2File.
        if (packFile == nullptr) Fail("a mounted file is not a pack file");
        files.push_back(packFile);
    }
    for (const auto& [id, file] : fileSystem.ResourceFiles()) files.push_back(file);
    for (const Pack2Toc* toc : fileSystem.Tocs()) {
        for (const auto& file : toc->Files()) files.push_back(file.get());
    }

    // A file that several routes reach is read only once.
    std::unordered_set<Pack2File*> seen;
    for (Pack2File* file : files) {
        if (seen.insert(file).second) ReadFile(*file, archive->PackPath);
    }
}

}  // namespace Sorvane::Fuzz
