// The two phases of a run: mount every "*.rmdtoc" found below the argument,
// then convert every "*.binfbx" of the virtual tree, one mesh at a time.
#include "Sorvane.CLI/Program.h"

#include "archive/pack2_file_system.h"
#include "io/virtual_file_system.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/paths.h"
#include "resources/mesh_resource.h"

#include <new>
#include <optional>

namespace Sorvane::CLI {
namespace {

// The message of whatever a conversion raised: a mesh costs only itself.
std::string MessageOf(const std::exception& error) {
    if (const auto* known = dynamic_cast<const Platform::Exception*>(&error)) return known->Message();
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return Platform::OutOfMemoryException().Message();
    return error.what();
}

}  // namespace

void Program::Main(std::span<const std::string> args) {
    Pack2FileSystem fileSystem;
    if (args.empty()) throw Platform::IndexOutOfRangeException();

    Platform::FileListing tables(args[0], ".rmdtoc");
    while (const std::optional<Platform::ListedFile> table = tables.Next()) {
        Platform::WriteLine(table->path);
        // Opened by the names the system listed, which typed path rules could
        // change; named in messages as the line above shows it.
        fileSystem.MountTOC(table->openPath, table->path);
    }

    Resources::MeshResource meshResource;
    auto meshes = fileSystem.Root().EnumerateFiles(std::nullopt, u"*.binfbx", Ostrel::IO::FileSystem::SearchScope::AllLevels);
    while (Ostrel::IO::FileSystem::VirtualFile* file = meshes.Next()) {
        // The line is the run's, not the mesh's: a console that cannot take it
        // ends the run. Converted as the table lines are, so that a name shows
        // alike in both.
        Platform::WriteLine(Platform::Path::FromText(file->FullPath()));
        try {
            meshResource.Parse(fileSystem, *file, u"");
        } catch (const std::exception& error) {
            Platform::WriteLine(MessageOf(error));
        }
    }
}

}  // namespace Sorvane::CLI
