// Skeleton resource reading. Every position comes from the file, so positions
// are computed in 64 bits and handed to the in-memory stream, which refuses
// negative ones and ones of 2^31 or more; counts are checked against the bytes
// before anything is sized by them.
#include "resources/skeleton_resource.h"

#include "io/binary_reader_extensions.h"
#include "numerics/conversions.h"
#include "platform/binary_io.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sorvane::Resources {
namespace {

using Ostrel::IO::BinaryReaderExtensions;
using Ostrel::Graphics3D::Skeletal::Skeleton;
using Ostrel::Graphics3D::Skeletal::SkeletonBone;
using Ostrel::Numerics::WrapAdd;

// Closes the reader, and with it the stream, however Parse ends.
class ClosingReader {
public:
    explicit ClosingReader(Platform::Stream& stream) : reader_(stream) {}
    ~ClosingReader() { reader_.Close(); }
    ClosingReader(const ClosingReader&) = delete;
    ClosingReader& operator=(const ClosingReader&) = delete;
    Platform::BinaryReader& operator*() { return reader_; }

private:
    Platform::BinaryReader reader_;
};

constexpr std::int64_t BoneRecordSize = 32;

}  // namespace

std::unique_ptr<Skeleton> SkeletonResource::Parse(const Ostrel::IO::FileSystem::VirtualFileSystem* /*fileSystem*/,
                                                  Ostrel::IO::FileSystem::VirtualFile* file,
                                                  std::u16string_view /*skeletonArgument*/) {
    if (file == nullptr) throw Platform::NotSupportedException(std::string());
    auto skeleton = std::make_unique<Skeleton>(file->Name());
    Platform::MemoryStream stream(file->ReadAllBytes());
    ReadBones(stream, *skeleton);
    return skeleton;
}

std::unique_ptr<Skeleton> SkeletonResource::Parse(const Ostrel::IO::FileSystem::VirtualFileSystem* /*fileSystem*/,
                                                  const Ostrel::IO::FileSystem::VirtualFile& file,
                                                  std::u16string_view /*skeletonArgument*/,
                                                  std::span<const std::uint8_t> content) {
    auto skeleton = std::make_unique<Skeleton>(file.Name());
    Platform::MemoryStream stream{Platform::ByteArray(content)};
    ReadBones(stream, *skeleton);
    return skeleton;
}

void SkeletonResource::ReadBones(Platform::MemoryStream& stream, Skeleton& skeleton) {
    auto& bones = skeleton.Bones;
    ClosingReader closing(stream);
    Platform::BinaryReader& reader = *closing;

    // Header: data start and end, then the slot offsets (relative to the data start).
    stream.SetPosition(16);
    const std::int64_t dataStart = 16 + static_cast<std::int64_t>(reader.ReadUInt32());
    const std::int64_t dataEnd = dataStart + reader.ReadInt32();
    const std::int32_t slotCount = reader.ReadInt32();
    const std::vector<std::uint32_t> slotOffsets =
        BinaryReaderExtensions::ReadStructArray<std::uint32_t>(reader, slotCount);

    stream.SetPosition(dataStart);
    const std::int32_t boneCount = reader.ReadInt32();
    reader.ReadSingle();

    // Every slot is followed; only the first three tables are used.
    std::array<std::int64_t, 3> tables{};
    std::size_t pointerCount = 0;
    for (std::int32_t i = 0; i < slotCount; ++i) {
        // A count whose byte size wrapped round yields fewer offsets than it claims.
        if (static_cast<std::size_t>(i) >= slotOffsets.size()) throw Platform::IndexOutOfRangeException();
        stream.SetPosition(dataStart + slotOffsets[static_cast<std::size_t>(i)]);
        const std::int64_t pointer = WrapAdd(dataStart, reader.ReadInt64());
        if (pointerCount < tables.size()) tables[pointerCount] = pointer;
        ++pointerCount;
    }
    if (pointerCount < tables.size()) throw Platform::IndexOutOfRangeException();

    // Table 0: rest rotation and translation per bone. Reserve no more bones
    // than the bytes left could describe.
    stream.SetPosition(tables[0]);
    if (boneCount > 0) {
        const std::int64_t left = std::max<std::int64_t>(0, stream.Length() - tables[0]);
        bones.reserve(static_cast<std::size_t>(std::min<std::int64_t>(boneCount, left / BoneRecordSize)));
    }
    for (std::int32_t i = 0; i < boneCount; ++i) {
        const auto rotation = BinaryReaderExtensions::ReadStruct<Ostrel::Quaternion>(reader);
        const auto translation = BinaryReaderExtensions::ReadStruct<Ostrel::Vector4>(reader);
        auto bone = std::make_unique<SkeletonBone>(u"temp");
        bone->RestTransform.LocalRotation = rotation;
        bone->RestTransform.LocalPosition =
            Ostrel::Vector3{translation.X * 100.0f, translation.Y * 100.0f, translation.Z * 100.0f};
        bones.push_back(std::move(bone));
    }

    if (boneCount > 0) {
        // Table 1: parents, which may come after their children; negative = none.
        stream.SetPosition(tables[1]);
        for (std::size_t i = 0; i < bones.size(); ++i) {
            const std::int16_t parent = reader.ReadInt16();
            if (parent < 0) continue;
            if (static_cast<std::size_t>(parent) >= bones.size()) {
                throw Platform::ArgumentOutOfRangeException::ListIndex();
            }
            bones[i]->MoveTo(bones[static_cast<std::size_t>(parent)].get());
        }
        // A bone that is its own ancestor would be written as an endless hierarchy.
        if (skeleton.HasParentCycle()) throw Platform::InvalidDataException();

        // Table 2: IDs, which name the bones until the name table does.
        stream.SetPosition(tables[2]);
        for (const auto& bone : bones) bone->Name = u"bone_" + Platform::Text::ToText(reader.ReadUInt32());
    }

    // Name table, after the data end rounded up to 16.
    const std::int64_t nameTable = (dataEnd + 15) & ~std::int64_t{15};
    stream.SetPosition(nameTable);
    const std::int64_t nameBase = nameTable + static_cast<std::int64_t>(reader.ReadUInt32());
    stream.SetPosition(nameBase);
    const std::int64_t arrayOffset = reader.ReadInt64();
    const std::int32_t nameCount = reader.ReadInt32();
    stream.SetPosition(WrapAdd(nameBase, arrayOffset));
    const std::vector<std::int64_t> nameOffsets =
        BinaryReaderExtensions::ReadStructArray<std::int64_t>(reader, nameCount);
    for (std::int32_t i = 0; i < nameCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (at >= nameOffsets.size()) throw Platform::IndexOutOfRangeException();
        std::u16string name =
            BinaryReaderExtensions::ReadUTF8NullTerminatedString(reader, WrapAdd(nameBase, nameOffsets[at]));
        if (at >= bones.size()) throw Platform::ArgumentOutOfRangeException::ListIndex();
        bones[at]->Name = std::move(name);
    }
}

}  // namespace Sorvane::Resources
