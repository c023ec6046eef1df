// The mesh body, front to back in the order of mesh_body_format.h, and the
// level-0 vertex and index buffers that the first layout locates.
#include "io/little_endian.h"
#include "numerics/conversions.h"
#include "platform/errors.h"
#include "resources/body_cursor.h"
#include "resources/mesh_body_format.h"
#include "resources/mesh_resource.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Sorvane::Resources {
namespace {

namespace Format = MeshBodyFormat;
using AssetParsers::AttributeSizes;
using AssetParsers::AttributeType;
using AssetParsers::AttributeTypeCount;
using AssetParsers::AttributeUsage;
using Ostrel::IO::LoadInt32;
using Ostrel::Numerics::WrapAdd;
using Ostrel::Numerics::WrapMul;

// Room for `count` elements of `size` bytes, but never more than the rest of
// the content could hold; a negative count is the capacity error.
template <typename T>
void ReserveFor(std::vector<T>& list, std::int32_t count, std::int64_t size, const BodyCursor& cursor) {
    // A negative count fails here, before any element is read; callers that allow negative counts
    // must check first.
    if (count < 0) throw Platform::ArgumentOutOfRangeException::NonNegative("capacity");
    // Capping at Remaining()/size keeps a huge count in a short body from allocating: 1,000,000
    // Int32 values with 40 bytes left reserve room for only 10.
    list.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, cursor.Remaining() / size)));
}

// A run of skips that ends before bytes it has already read would read them
// again in the next run: a crafted body could repeat one run 2^31 times.
class BackwardGuard {
public:
    explicit BackwardGuard(const BodyCursor& cursor) : cursor_(cursor) {}
    // Marks the end of what the run has read so far.
    void Read() { farthest_ = std::max(farthest_, cursor_.Position()); }
    void End() const {
        // A position below the farthest recorded point means the skips went back over bytes
        // already read. farthest_ starts at 0, so a run that never calls Read() never fails here.
        if (cursor_.Position() < farthest_) throw Platform::InvalidDataException();
    }

private:
    const BodyCursor& cursor_;
    std::int64_t farthest_ = 0;
};

std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    // Rounds toward minus infinity where / truncates: -37 / 64 gives 0 in C++ but -1 here.
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

struct Header {
    std::int32_t boneTableCount = 0;
    std::int32_t skippedBlockCount = 0;
};

Header ReadHeader(BodyCursor& cursor) {
    const auto version = cursor.Read<std::uint32_t>();
    if (version != Format::Version) {
        throw Platform::VersionNotFoundException("Invalid Mesh Resource version: " + std::to_string(version) +
                                                 ", expecting: 0x4D");
    }
    Header header;
    header.boneTableCount = cursor.Read<std::int32_t>();
    header.skippedBlockCount = cursor.Read<std::int32_t>();
    const auto groupCount = cursor.Read<std::int32_t>();
    const std::vector<std::int32_t> nameCounts = cursor.ReadInt32Block(groupCount);
    for (const std::int32_t nameCount : nameCounts) {
        for (std::int32_t i = 0; i < nameCount; ++i) {
            cursor.ReadBytes(cursor.Read<std::int32_t>());
            cursor.ReadBytes(Format::NameEntry::TrailerBytes);
        }
    }
    return header;
}

void SkipBlock(BodyCursor& cursor) {
    namespace Block = Format::SkippedBlock;
    BackwardGuard guard(cursor);
    const auto n = cursor.Read<std::int32_t>();
    // Unused, but read so that a body cut short at this point fails.
    cursor.Read<std::int32_t>();
    guard.Read();
    // Skips may run past the end, and the read of m then fails. With n = 3, this skips 144 record
    // bytes, then 12 bytes per word array.
    cursor.Skip(WrapMul(Block::RecordBytes, n));
    for (int array = 0; array < Block::WordArrays; ++array) cursor.Skip(WrapMul(Block::WordBytes, n));
    // The mask takes ceil(n / 64) words when n is 0 or more: n = 100 gives 2 words, 16 bytes,
    // while n = -100 gives -1 word, a skip 8 bytes back.
    cursor.Skip(Block::MaskWordBytes * FloorDivide(std::int64_t{n} + Block::MaskBitsPerWord - 1, Block::MaskBitsPerWord));
    const auto m = cursor.Read<std::int64_t>();
    // Recorded after m, so the word skip may not end before m's last byte.
    guard.Read();
    // The product wraps in 64 bits; a negative m moves backward, and End refuses that.
    cursor.Skip(WrapMul(std::int64_t{Block::WordBytes}, m));
    guard.End();
}

std::vector<std::int32_t> ReadBoneTable(BodyCursor& cursor) {
    BackwardGuard guard(cursor);
    const auto boneCount = cursor.Read<std::int32_t>();
    std::vector<std::int32_t> table;
    // Only a positive count reserves, because ReserveFor throws on a negative one; a negative
    // count here just gives an empty table.
    if (boneCount > 0) ReserveFor(table, boneCount, sizeof(std::int32_t), cursor);
    for (std::int32_t i = 0; i < boneCount; ++i) table.push_back(cursor.Read<std::int32_t>());
    const auto skippedWords = cursor.Read<std::int32_t>();
    guard.Read();
    // A negative or wrapped product moves back over the counts and fails at End.
    cursor.Skip(WrapMul(Format::BoneTable::SkippedWordBytes, skippedWords));
    guard.End();
    return table;
}

// True when there is an extra block; it adds floats to the placement.
bool SkipExtraBlock(BodyCursor& cursor) {
    const auto length = cursor.Read<std::int32_t>();
    // A length of 0 or below means there is no extra block, and nothing else is skipped.
    if (length <= 0) return false;
    cursor.Skip(Format::ExtraBlock::LeadBytes);
    // No guard is needed: the length is positive here, so both skips go forward, and past the end
    // it is the placement reads that fail.
    cursor.Skip(length);
    return true;
}

void ReadPlacement(BodyCursor& cursor, std::int32_t boneTableCount, bool hasExtraBlock, MeshBody& body) {
    namespace Placement = Format::Placement;
    // SkipValues, unlike Skip, fails when the float is not there.
    cursor.SkipValues(sizeof(float));
    {
        BackwardGuard guard(cursor);
        const auto skippedWords = cursor.Read<std::int32_t>();
        guard.Read();
        // A d of 0 or below skips nothing; a product that wraps negative moves back over d, and
        // End refuses that.
        if (skippedWords > 0) cursor.Skip(WrapMul(Placement::SkippedWordBytes, skippedWords));
        guard.End();
    }
    cursor.SkipValues(sizeof(float));
    body.Center.X = cursor.Read<float>();
    body.Center.Y = cursor.Read<float>();
    body.Center.Z = cursor.Read<float>();
    body.PositionScale = cursor.Read<float>();
    cursor.SkipValues(Placement::UnusedFloats * sizeof(float));
    // Widened to 64 bits so the product cannot wrap. The header's count applies even when no bone
    // table was read, and a negative count skips nothing.
    cursor.SkipValues(std::int64_t{boneTableCount} * Placement::PerBoneTableFloats * sizeof(float));
    if (hasExtraBlock) cursor.SkipValues(Placement::ExtraBlockFloats * sizeof(float));
}

void ReadMaterials(BodyCursor& cursor, const MeshBodyEvents& events, MeshBody& body) {
    const auto count = cursor.Read<std::int32_t>();
    std::vector<std::uint64_t> ids;
    // A negative count fails in ReserveFor before any ID is read.
    ReserveFor(ids, count, sizeof(std::uint64_t), cursor);
    for (std::int32_t i = 0; i < count; ++i) ids.push_back(cursor.Read<std::uint64_t>());
    // Named only once every ID has been read: a body cut short fails before a lookup.
    body.MaterialNames.reserve(ids.size());
    for (const std::uint64_t id : ids) body.MaterialNames.push_back(events.MaterialName(id));
}

void ReadMaterialIndices(BodyCursor& cursor, MeshBody& body) {
    const auto count = cursor.Read<std::int32_t>();
    ReserveFor(body.MaterialIndices, count, sizeof(std::int32_t), cursor);
    // ReadPart looks up each part's material number here by its position, and each material note
    // skips one word per entry.
    for (std::int32_t i = 0; i < count; ++i) body.MaterialIndices.push_back(cursor.Read<std::int32_t>());
}

void SkipMaterialNotes(BodyCursor& cursor, std::int32_t materialIndexCount) {
    const auto count = cursor.Read<std::int32_t>();
    for (std::int32_t i = 0; i < count; ++i) {
        BackwardGuard guard(cursor);
        // ReadBytes refuses a negative name length and cuts a long one at the end of the content.
        cursor.ReadBytes(cursor.Read<std::int32_t>());
        guard.Read();
        // There is one guard per note, so a wrapped product that moves back over this note's
        // length fails.
        cursor.Skip(WrapMul(Format::MaterialNote::SkippedWordBytes, materialIndexCount));
        guard.End();
    }
}

// The fixed head of a part record in one view. Cut short, it fails as the
// first field that the end of the content cuts would fail.
std::span<const std::uint8_t> ReadPartHead(BodyCursor& cursor) {
    const std::int64_t left = cursor.Remaining();
    // 50 bytes left fails as a short read (IOException); 20 left, or 72 to 76, reach Take and fail
    // as the end of the stream; 77 or more read the whole head.
    const bool endsInRawBlocks = left >= std::int64_t{Format::PartField::RawBlocks} &&
                                 left < std::int64_t{Format::PartField::RawBlocksEnd};
    if (endsInRawBlocks) throw Platform::IOException();
    return cursor.Take(Format::PartHeadBytes);
}

// Each attribute is packed after the earlier ones of its buffer: its offset is
// that buffer's stride so far, which then grows by the attribute's size.
AssetParsers::MeshAttribute ReadDescriptor(BodyCursor& cursor, AssetParsers::MeshPart& part) {
    namespace Byte = Format::DescriptorByte;
    const std::span<const std::uint8_t> descriptor = cursor.Take(Format::DescriptorBytes);
    AssetParsers::MeshAttribute attribute;
    attribute.Type = static_cast<AttributeType>(descriptor[Byte::Type]);
    attribute.Usage = static_cast<AttributeUsage>(descriptor[Byte::Usage]);
    // Type codes of 17 and above are refused before they can index AttributeSizes.
    if (descriptor[Byte::Type] >= AttributeTypeCount) throw Platform::IndexOutOfRangeException();
    attribute.Size = AttributeSizes[descriptor[Byte::Type]].Bytes;
    // Buffer byte 0 selects the second buffer, and any other value the first.
    attribute.InSecondBuffer = descriptor[Byte::Buffer] == 0;
    std::int32_t& stride = attribute.InSecondBuffer ? part.Stride1 : part.Stride0;
    attribute.Offset = stride;
    // Stride0 and Stride1 grow separately: starting from 0, a Float3 and then a Bgra8UNorm in the
    // first buffer get offsets 0 and 12 and leave Stride0 at 16.
    stride = WrapAdd(stride, attribute.Size);
    return attribute;
}

AssetParsers::MeshPart ReadPart(BodyCursor& cursor, std::size_t number, MeshBody& body) {
    namespace Field = Format::PartField;
    const std::span<const std::uint8_t> head = ReadPartHead(cursor);
    AssetParsers::MeshPart part;
    part.LodIndex = LoadInt32(head, Field::LodIndex);
    part.VertexCount = LoadInt32(head, Field::VertexCount);
    part.FaceCount = LoadInt32(head, Field::FaceCount);
    part.IndexSize = LoadInt32(head, Field::IndexSize);
    const std::uint8_t attributeCount = head[Field::AttributeCount];

    if (part.LodIndex == 0) {
        if (body.Lods.empty()) throw Platform::ArgumentOutOfRangeException::ListIndex();
        // A pointer into body.Lods; it stays valid only because Lods is filled before any part is
        // read and is never resized afterwards.
        part.Lod = &body.Lods.front();
    }
    // Each part needs an entry in the material index list at its own number; fewer entries than
    // parts fail here.
    if (number >= body.MaterialIndices.size()) throw Platform::ArgumentOutOfRangeException::ListIndex();
    part.MaterialIndex = body.MaterialIndices[number];
    part.Center = body.Center;

    // attributeCount is one byte, so at most 255 descriptors follow the head.
    part.Attributes.reserve(attributeCount);
    for (int i = 0; i < attributeCount; ++i) part.Attributes.push_back(ReadDescriptor(cursor, part));

    cursor.SkipValues(Format::PartTail::UnusedBytes);
    const auto recordCount = cursor.Read<std::int32_t>();
    // Widened to 64 bits; a negative count skips nothing, and a large one fails unless the body
    // holds every record.
    cursor.SkipValues(std::int64_t{recordCount} * Format::PartTail::RecordBytes);
    return part;
}

}  // namespace

MeshBody MeshResource::ReadBody(std::span<const std::uint8_t> content,
                                std::span<const Metadatas::MeshFileLayout> layouts, const MeshBodyEvents& events) {
    BodyCursor cursor(content);
    MeshBody body;
    const Header header = ReadHeader(cursor);

    // A bone table takes at least its two counts.
    ReserveFor(body.BoneTables, header.boneTableCount, 2 * sizeof(std::int32_t), cursor);
    // Reserved first so that no emplace reallocates, because ReadPart keeps a pointer into this
    // list.
    body.Lods.reserve(layouts.size());
    for (const Metadatas::MeshFileLayout& layout : layouts) body.Lods.emplace_back(layout);
    // Called once the levels exist and before the rest of the body is read.
    if (events.LevelsBuilt) events.LevelsBuilt();

    bool hasExtraBlock = false;
    // Skipped blocks, bone tables and the extra block are present only with a positive skipped
    // block count; otherwise BoneTables stays empty whatever its count says.
    if (header.skippedBlockCount > 0) {
        for (std::int32_t i = 0; i < header.skippedBlockCount; ++i) SkipBlock(cursor);
        for (std::int32_t i = 0; i < header.boneTableCount; ++i) body.BoneTables.push_back(ReadBoneTable(cursor));
        hasExtraBlock = SkipExtraBlock(cursor);
    }
    ReadPlacement(cursor, header.boneTableCount, hasExtraBlock, body);
    ReadMaterials(cursor, events, body);
    ReadMaterialIndices(cursor, body);
    // The material notes skip one word per material index, so the indices must be read before
    // them.
    SkipMaterialNotes(cursor, static_cast<std::int32_t>(body.MaterialIndices.size()));

    // Parts of other levels are read and dropped.
    const auto partCount = cursor.Read<std::int32_t>();
    for (std::int32_t p = 0; p < partCount; ++p) {
        AssetParsers::MeshPart part = ReadPart(cursor, static_cast<std::size_t>(p), body);
        // Only level-0 parts have a Lod, and such a part is moved into the first level's list.
        if (part.Lod != nullptr) part.Lod->Parts.push_back(std::move(part));
    }
    return body;
}

MeshBuffers MeshResource::ReadBuffers(std::span<const std::uint8_t> content, const MeshBody& body) {
    // At least one layout is required, and the first one alone gives the data position and the
    // sizes.
    if (body.Lods.empty()) throw Platform::ArgumentOutOfRangeException::ListIndex();
    const Metadatas::MeshFileLayout& layout = body.Lods.front().Layout;
    BodyCursor cursor(content);
    // A refused offset (negative, or 2^31 or more) fails here; an offset past the end only makes
    // the reads below empty.
    cursor.MoveTo(layout.DataOffset());
    // Only what the content holds, whatever the sizes claim.
    MeshBuffers buffers;
    // Three runs follow DataOffset one after another: vertex buffer 0, then buffer 1, then the
    // indices. Each is a view into content, which must outlive the buffers, and a negative size is
    // refused.
    buffers.Vertex0 = cursor.ReadBytes(layout.Buffer0Size());
    buffers.Vertex1 = cursor.ReadBytes(layout.Buffer1Size());
    buffers.Index = cursor.ReadBytes(layout.IndexBufferSize());
    return buffers;
}

}  // namespace Sorvane::Resources
