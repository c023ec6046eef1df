// The reading half of a mesh conversion: metadata record, skeleton, body rows
// and level-0 buffers, then the hand-over to the model building.
#include "resources/mesh_resource.h"

#include "io/binary_reader_extensions.h"
#include "numerics/conversions.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "resources/model_building.h"
#include "resources/skeleton_resource.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace Sorvane::Resources {
namespace {

using Ostrel::Numerics::WrapAdd;
using Ostrel::Numerics::WrapMul;
using Platform::BinaryReader;

constexpr std::uint32_t BodyVersion = 0x4D;

// The in-memory stream's own rules for a position: negative, or 2^31 and
// beyond, is refused; anything else, past the end too, is accepted.
void Skip(BinaryReader& reader, std::int64_t count) {
    Platform::Stream& stream = reader.BaseStream();
    stream.SetPosition(WrapAdd(stream.Position(), count));
}

std::int64_t Remaining(BinaryReader& reader) {
    const Platform::Stream& stream = reader.BaseStream();
    return std::max<std::int64_t>(stream.Length() - stream.Position(), 0);
}

// Reading `count` bytes that nobody uses: a negative count is refused, the end
// of the content cuts the read short without failing.
void SkipBytes(BinaryReader& reader, std::int32_t count) {
    if (count < 0) throw Platform::ArgumentOutOfRangeException::MustBeNonNegative("count", count);
    const std::int64_t available = Remaining(reader);
    if (available > 0) Skip(reader, std::min<std::int64_t>(count, available));
}

Platform::Bytes ReadBytes(BinaryReader& reader, std::int32_t count) {
    if (count < 0) throw Platform::ArgumentOutOfRangeException::MustBeNonNegative("count", count);
    // Only what the content holds is allocated, whatever the count claims.
    const auto length = static_cast<std::size_t>(std::min<std::int64_t>(count, Remaining(reader)));
    // Content in memory is copied straight out of its array: no zero-filled
    // buffer that the read then overwrites.
    auto* memory = dynamic_cast<Platform::MemoryStream*>(&reader.BaseStream());
    if (memory != nullptr && memory->IsOpen()) {
        if (length == 0) return {};
        const auto first = memory->Data().begin() + static_cast<std::ptrdiff_t>(memory->Position());
        Platform::Bytes bytes(first, first + static_cast<std::ptrdiff_t>(length));
        memory->SetPosition(memory->Position() + static_cast<std::int64_t>(length));
        return bytes;
    }
    Platform::Bytes bytes(length);
    bytes.resize(reader.Read(bytes));
    return bytes;
}

// Room for `count` elements of `size` bytes, but never more than the rest of
// the content could hold; a negative count is the capacity error.
template <typename T>
void ReserveFor(std::vector<T>& list, std::int32_t count, std::int64_t size, BinaryReader& reader) {
    if (count < 0) throw Platform::ArgumentOutOfRangeException::NonNegative("capacity");
    list.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, Remaining(reader) / size)));
}

// A block of skips that ends before the bytes it read would hand them to the
// next block again: a crafted body could repeat one block 2^31 times.
class BlockGuard {
public:
    explicit BlockGuard(BinaryReader& reader) : reader_(reader) {}
    // Marks the end of what the block has read so far.
    void Read() { farthest_ = std::max(farthest_, reader_.BaseStream().Position()); }
    void End() const {
        if (reader_.BaseStream().Position() < farthest_) throw Platform::InvalidDataException();
    }

private:
    BinaryReader& reader_;
    std::int64_t farthest_ = 0;
};

std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Row 7: a block whose content nothing uses.
void SkipBlock(BinaryReader& reader) {
    BlockGuard guard(reader);
    const std::int32_t n = reader.ReadInt32();
    reader.ReadInt32();
    guard.Read();
    Skip(reader, WrapMul(48, n));
    Skip(reader, WrapMul(4, n));
    Skip(reader, WrapMul(4, n));
    Skip(reader, WrapMul(4, n));
    Skip(reader, 8 * FloorDivide(std::int64_t{n} + 63, 64));
    const std::int64_t m = reader.ReadInt64();
    guard.Read();
    Skip(reader, WrapMul(std::int64_t{4}, m));
    guard.End();
}

// Row 8: one bone table.
std::vector<std::int32_t> ReadBoneTable(BinaryReader& reader) {
    BlockGuard guard(reader);
    const std::int32_t k = reader.ReadInt32();
    std::vector<std::int32_t> table;
    if (k > 0) ReserveFor(table, k, 4, reader);
    for (std::int32_t i = 0; i < k; ++i) table.push_back(reader.ReadInt32());
    const std::int32_t j = reader.ReadInt32();
    guard.Read();
    Skip(reader, WrapMul(4, j));
    guard.End();
    return table;
}

void ReadNameGroups(BinaryReader& reader) {
    const std::int32_t count = reader.ReadInt32();
    const std::vector<std::int32_t> sizes = Ostrel::IO::BinaryReaderExtensions::ReadStructArray<std::int32_t>(reader, count);
    for (const std::int32_t size : sizes) {
        for (std::int32_t i = 0; i < size; ++i) {
            SkipBytes(reader, reader.ReadInt32());
            SkipBytes(reader, 68);
        }
    }
}

AssetParsers::MeshPart ReadPart(BinaryReader& reader, std::size_t number, MeshBody& body) {
    using Ostrel::IO::BinaryReaderExtensions;
    AssetParsers::MeshPart part;
    part.LodIndex = reader.ReadInt32();
    part.VertexCount = reader.ReadInt32();
    part.FaceCount = reader.ReadInt32();
    reader.ReadInt32();
    reader.ReadInt32();
    part.IndexSize = reader.ReadInt32();
    reader.ReadInt32();
    reader.ReadInt32();
    BinaryReaderExtensions::ReadStruct<Ostrel::Vector4>(reader);
    BinaryReaderExtensions::ReadStruct<Ostrel::Vector3>(reader);
    BinaryReaderExtensions::ReadStruct<Ostrel::Vector3>(reader);
    reader.ReadInt32();
    const std::uint8_t attributeCount = reader.ReadByte();

    if (part.LodIndex == 0) {
        if (body.Lods.empty()) throw Platform::ArgumentOutOfRangeException::ListIndex();
        part.Lod = &body.Lods.front();
    }
    if (number >= body.MaterialIndices.size()) throw Platform::ArgumentOutOfRangeException::ListIndex();
    part.MaterialIndex = body.MaterialIndices[number];
    part.Center = body.Center;

    part.Attributes.reserve(attributeCount);
    for (int i = 0; i < attributeCount; ++i) {
        const std::uint8_t buffer = reader.ReadByte();
        AssetParsers::MeshAttribute attribute;
        attribute.Type = reader.ReadByte();
        attribute.Usage = reader.ReadByte();
        reader.ReadByte();
        if (static_cast<std::size_t>(attribute.Type) >= AttributeSizes.size()) {
            throw Platform::IndexOutOfRangeException();
        }
        attribute.Size = AttributeSizes[static_cast<std::size_t>(attribute.Type)];
        attribute.InSecondBuffer = buffer == 0;
        std::int32_t& stride = attribute.InSecondBuffer ? part.Stride1 : part.Stride0;
        attribute.Offset = stride;
        stride = WrapAdd(stride, attribute.Size);
        part.Attributes.push_back(attribute);
    }

    reader.ReadInt32();
    reader.ReadSingle();
    reader.ReadByte();
    for (int i = 0; i < 6; ++i) reader.ReadInt32();
    reader.ReadByte();
    const std::int32_t h = reader.ReadInt32();
    for (std::int64_t i = 0; i < std::int64_t{h} * 10; ++i) reader.ReadInt32();
    return part;
}

}  // namespace

MeshBody MeshResource::ReadBody(BinaryReader& reader, std::span<const Metadatas::MeshFileLayout> layouts,
                                const MeshBodyEvents& events) {
    MeshBody body;

    // Rows 1 to 6: the header.
    const std::uint32_t version = reader.ReadUInt32();
    if (version != BodyVersion) {
        throw Platform::VersionNotFoundException("Invalid Mesh Resource version: " + std::to_string(version) +
                                                 ", expecting: 0x4D");
    }
    const std::int32_t boneTableCount = reader.ReadInt32();
    const std::int32_t skippedBlockCount = reader.ReadInt32();
    ReadNameGroups(reader);

    ReserveFor(body.BoneTables, boneTableCount, 8, reader);
    body.Lods.reserve(layouts.size());
    for (const Metadatas::MeshFileLayout& layout : layouts) body.Lods.emplace_back(layout);
    if (events.LevelsBuilt) events.LevelsBuilt();

    // Rows 7 to 9, only when there are skipped blocks.
    std::int32_t c = 0;
    if (skippedBlockCount > 0) {
        for (std::int32_t i = 0; i < skippedBlockCount; ++i) SkipBlock(reader);
        for (std::int32_t i = 0; i < boneTableCount; ++i) body.BoneTables.push_back(ReadBoneTable(reader));
        c = reader.ReadInt32();
        if (c > 0) {
            Skip(reader, 4);
            Skip(reader, c);
        }
    }

    // Rows 10 to 17.
    reader.ReadSingle();
    {
        BlockGuard guard(reader);
        const std::int32_t d = reader.ReadInt32();
        guard.Read();
        if (d > 0) Skip(reader, WrapMul(4, d));
        guard.End();
    }
    reader.ReadSingle();
    body.Center.X = reader.ReadSingle();
    body.Center.Y = reader.ReadSingle();
    body.Center.Z = reader.ReadSingle();
    body.PositionScale = reader.ReadSingle();
    for (int i = 0; i < 6; ++i) reader.ReadSingle();
    for (std::int64_t i = 0; i < std::int64_t{boneTableCount} * 4; ++i) reader.ReadSingle();
    if (skippedBlockCount > 0 && c > 0) {
        for (int i = 0; i < 10; ++i) reader.ReadSingle();
    }

    // Rows 18 and 19: the materials, named after their resource files.
    const std::int32_t materialCount = reader.ReadInt32();
    std::vector<std::uint64_t> materialIds;
    ReserveFor(materialIds, materialCount, 8, reader);
    for (std::int32_t i = 0; i < materialCount; ++i) materialIds.push_back(reader.ReadUInt64());
    body.MaterialNames.reserve(materialIds.size());
    for (const std::uint64_t id : materialIds) body.MaterialNames.push_back(events.MaterialName(id));

    // Rows 20 to 23.
    const std::int32_t materialIndexCount = reader.ReadInt32();
    ReserveFor(body.MaterialIndices, materialIndexCount, 4, reader);
    for (std::int32_t i = 0; i < materialIndexCount; ++i) body.MaterialIndices.push_back(reader.ReadInt32());
    const std::int32_t unusedCount = reader.ReadInt32();
    for (std::int32_t i = 0; i < unusedCount; ++i) {
        BlockGuard guard(reader);
        const std::int32_t length = reader.ReadInt32();
        SkipBytes(reader, length);
        guard.Read();
        Skip(reader, WrapMul(4, materialIndexCount));
        guard.End();
    }

    // Rows 24 and 25: the part records; parts of other levels are dropped.
    const std::int32_t partCount = reader.ReadInt32();
    for (std::int32_t p = 0; p < partCount; ++p) {
        AssetParsers::MeshPart part = ReadPart(reader, static_cast<std::size_t>(p), body);
        if (part.Lod != nullptr) part.Lod->Parts.push_back(std::move(part));
    }
    return body;
}

MeshBuffers MeshResource::ReadBuffers(BinaryReader& reader, const MeshBody& body) {
    if (body.Lods.empty()) throw Platform::ArgumentOutOfRangeException::ListIndex();
    const Metadatas::MeshFileLayout& layout = body.Lods.front().Layout;
    reader.BaseStream().SetPosition(layout.DataOffset());
    MeshBuffers buffers;
    buffers.Vertex0 = ReadBytes(reader, layout.Buffer0Size());
    buffers.Vertex1 = ReadBytes(reader, layout.Buffer1Size());
    buffers.Index = ReadBytes(reader, layout.IndexBufferSize());
    return buffers;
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
        skeleton = SkeletonResource().Parse(&fileSystem, &skeletonFile, skeletonArgument);
        const std::unique_ptr<Platform::FileStream> copy = Platform::FileStream::Create("Test.binskeleton");
        copy->Write(skeletonFile.ReadAllBytes());
        copy->Close();
    }

    Platform::MemoryStream content(packFile->ReadAllBytes());
    BinaryReader reader(content);
    std::unique_ptr<Platform::FileStream> objFile;
    MeshBodyEvents events;
    events.LevelsBuilt = [&objFile] { objFile = Platform::FileStream::Create("test.obj"); };
    events.MaterialName = [&fileSystem](std::uint64_t id) {
        // The file's name without its last extension.
        const std::u16string& name = fileSystem.GetResourceFile(id).Name();
        return name.substr(0, std::min(name.rfind(u'.'), name.size()));
    };
    const MeshBody body = ReadBody(reader, metadata->Layouts, events);
    const MeshBuffers buffers = ReadBuffers(reader, body);

    SaveModel(BuildModel(body, buffers), std::move(skeleton), file);
    if (objFile) objFile->Close();
    reader.Close();
}

}  // namespace Sorvane::Resources
