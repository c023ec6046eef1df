// The whole road of a mesh, as the driver takes it: mount a hostile table,
// then convert every "*.binfbx" of the tree into a scratch working directory.
#include "archive/pack2_file_system.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_archive.h"
#include "io/virtual_directory.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "resources/mesh_resource.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Sorvane::Fuzz {
namespace {

namespace fs = std::filesystem;

// Converts inside a fresh directory and comes back, so that every input
// starts from an empty output tree and nothing lands elsewhere.
class ScratchWorkingDirectory {
public:
    ScratchWorkingDirectory() : saved_(fs::current_path()) {
        const fs::path work = fs::path(ScratchDirectory()) / "work";
        fs::remove_all(work);
        fs::create_directories(work);
        fs::current_path(work);
    }
    ~ScratchWorkingDirectory() { fs::current_path(saved_); }
    ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
    ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;

private:
    fs::path saved_;
};

}  // namespace

void Convert(Input input) {
    const std::optional<ScratchArchive> archive = WriteScratchArchive(input);
    if (!archive) return;
    Pack2FileSystem fileSystem;
    // A failed mount ends the run before any mesh is converted.
    Pack2Toc& toc = fileSystem.MountTOC(archive->TocPath);
    PointReferencesAt(toc, archive->PackPath);
    for (const auto& file : toc.Files()) {
        if (file->Size() > MaxClaimedSize) return;
    }

    const ScratchWorkingDirectory work;
    const Resources::MeshResource converter;
    auto meshes = fileSystem.Root().EnumerateFiles(std::nullopt, u"*.binfbx",
                                                   Ostrel::IO::FileSystem::SearchScope::AllLevels);
    while (Ostrel::IO::FileSystem::VirtualFile* file = meshes.Next()) {
        try {
            file->FullPath();
            converter.Parse(fileSystem, *file, u"");
        } catch (const Platform::Exception& error) {
            // The driver prints the message and goes on with the next mesh.
            Refused(error);
        }
    }
}

}  // namespace Sorvane::Fuzz
