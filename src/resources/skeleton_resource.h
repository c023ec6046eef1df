// Reader of skeleton resources: bones with their rest poses, parents, IDs and
// names, built into a scene skeleton.
#pragma once

#include "io/virtual_file.h"
#include "io/virtual_file_system.h"
#include "platform/stream.h"
#include "scene/skeleton.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace Sorvane::Resources {

class SkeletonResource {
public:
    // Reads the file's whole content into a new skeleton named after the file.
    // The file system and the skeleton argument are not used. No file: a
    // NotSupportedException with an empty message. A parent table whose links
    // form a cycle: InvalidDataException.
    std::unique_ptr<Ostrel::Graphics3D::Skeletal::Skeleton> Parse(
        const Ostrel::IO::FileSystem::VirtualFileSystem* fileSystem, Ostrel::IO::FileSystem::VirtualFile* file,
        std::u16string_view skeletonArgument);
    // The same from the file's content, read by the caller.
    std::unique_ptr<Ostrel::Graphics3D::Skeletal::Skeleton> Parse(
        const Ostrel::IO::FileSystem::VirtualFileSystem* fileSystem, const Ostrel::IO::FileSystem::VirtualFile& file,
        std::u16string_view skeletonArgument, std::span<const std::uint8_t> content);

private:
    static void ReadBones(Platform::MemoryStream& stream, Ostrel::Graphics3D::Skeletal::Skeleton& skeleton);
};

}  // namespace Sorvane::Resources
