// A mesh conversion from end to end: metadata record, skeleton, body and
// level-0 buffers, then the model built from them, saved as a ".cast" file.
#include "resources/mesh_resource.h"

#include "export/translator_factory.h"
#include "platform/errors.h"
#include "platform/directories.h"
#include "platform/output_paths.h"
#include "resources/part_building.h"
#include "resources/skeleton_resource.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace Sorvane::Resources {
namespace {

// Saves the model, with the skeleton, as "<file name>.cast" in the output
// directory, which is created first. Its whole path is checked before that: a
// directory made for a file that cannot be written would be left behind.
void SaveModel(std::unique_ptr<Ostrel::Graphics3D::Model> model,
               std::unique_ptr<Ostrel::Graphics3D::Skeletal::Skeleton> skeleton,
               const Ostrel::IO::FileSystem::VirtualFile& file) {
    const std::string directory = OutputDirectoryFor(file);
    const std::string path = Platform::Path::OutputFilePath(directory, file.Name() + u".cast");
    Platform::CreateDirectories(directory);
    Ostrel::Graphics3D::Translation::Graphics3DTranslatorFactory factory;
    factory.WithDefaultTranslators();
    model->Skeleton = std::move(skeleton);
    factory.Save(path, *model);
}

}  // namespace

std::string OutputDirectoryFor(const Ostrel::IO::FileSystem::VirtualFile& file) {
    return Platform::Path::OutputDirectory(file.DirectoryPath().value_or(u"root_files"));
}

void MeshResource::Parse(Pack2FileSystem& fileSystem, Ostrel::IO::FileSystem::VirtualFile& file,
                         std::u16string_view skeletonArgument) const {
    auto* packFile = dynamic_cast<Pack2File*>(&file);
    std::unique_ptr<Metadatas::MeshMetadata> metadata;
    if (packFile == nullptr || !packFile->TryParseMetadata(u"rend::MeshMetadata", metadata)) {
        throw Platform::NotSupportedException(std::string());
    }

    std::unique_ptr<Ostrel::Graphics3D::Skeletal::Skeleton> skeleton;
    if (metadata->SkeletonId != 0) {
        Pack2File& skeletonFile = fileSystem.GetResourceFile(metadata->SkeletonId);
        // Read once: parsed, then copied out as it is.
        const Platform::ByteArray content = skeletonFile.ReadAllBytes();
        skeleton = SkeletonResource().Parse(&fileSystem, skeletonFile, skeletonArgument, content);
        const std::unique_ptr<Platform::FileStream> copy = Platform::FileStream::Create("Test.binskeleton");
        copy->Write(content);
        copy->Close();
    }

    const Platform::ByteArray content = packFile->ReadAllBytes();
    std::unique_ptr<Platform::FileStream> objFile;
    MeshBodyEvents events;
    events.LevelsBuilt = [&objFile] { objFile = Platform::FileStream::CreateSharingReads("test.obj"); };
    events.MaterialName = [&fileSystem](std::uint64_t id) {
        // The file's name without its last extension.
        const std::u16string& name = fileSystem.GetResourceFile(id).Name();
        return name.substr(0, std::min(name.rfind(u'.'), name.size()));
    };
    const MeshBody body = ReadBody(content, metadata->Layouts, events);
    const MeshBuffers buffers = ReadBuffers(content, body);

    SaveModel(BuildModel(body, buffers), std::move(skeleton), file);
    if (objFile) objFile->Close();
}

}  // namespace Sorvane::Resources
