// The ".binfbx" mesh body, in the order the reader meets it: little-endian,
// unaligned values, one group of rows after the other. Counts in the header
// decide which groups are present and how long they are. The converter uses
// only some values; the others are still read (a body cut short anywhere
// before the vertex data fails) or skipped by the sizes named here. Where the
// vertex and index data lie is not in the body: the metadata record's first
// layout gives their absolute position.
//
//  header         UInt32 Version, Int32 bone table count, Int32 skipped block
//                 count, Int32 name group count, one Int32 name count per
//                 group, then the names of every group (NameEntry)
//  -- only when the skipped block count is positive --
//  skipped blocks SkippedBlock, as many as counted
//  bone tables    BoneTable, as many as counted
//  extra block    Int32 length; when positive, ExtraBlock::LeadBytes + length bytes
//  -- always --
//  placement      Placement: the centre and the position scale among unused values
//  materials      Int32 count, one UInt64 resource ID each
//  material index Int32 count, one Int32 material number per part
//  material notes Int32 count, each MaterialNote
//  parts          Int32 count, each a part record (PartField, then descriptors, PartTail)
#pragma once

#include <cstddef>
#include <cstdint>

namespace Sorvane::MeshBodyFormat {

inline constexpr std::uint32_t Version = 0x4D;

// A name of a name group: Int32 length, that many bytes, then a trailer.
// Names and trailers are read as bytes: the end of the content cuts them
// short without failing.
namespace NameEntry {
inline constexpr std::int32_t TrailerBytes = 68;
}

// Int32 n, an unused Int32, then skipped: n records, three arrays of n words,
// a mask of n bits in whole 64-bit words; then Int64 m and m skipped words.
// The products wrap in 32 bits as they always have (m's in 64 bits).
namespace SkippedBlock {
inline constexpr std::int32_t RecordBytes = 48;
inline constexpr std::int32_t WordArrays = 3;
inline constexpr std::int32_t WordBytes = 4;
inline constexpr std::int64_t MaskBitsPerWord = 64;
inline constexpr std::int64_t MaskWordBytes = 8;
}  // namespace SkippedBlock

// Int32 k, k Int32 bone numbers (the table), Int32 j, j skipped words.
namespace BoneTable {
inline constexpr std::int32_t SkippedWordBytes = 4;
}

// Follows the bone tables: Int32 length; a positive length skips LeadBytes
// and then `length` bytes, and adds Placement::ExtraBlockFloats.
namespace ExtraBlock {
inline constexpr std::int32_t LeadBytes = 4;
}

// Float32 (unused); Int32 d, and d skipped words when d > 0; Float32 (unused);
// Vector3 centre; Float32 position scale; UnusedFloats Float32; per bone
// table PerBoneTableFloats Float32; ExtraBlockFloats Float32 when there is an
// extra block. Every unused value is read, so each must be there.
namespace Placement {
inline constexpr std::int32_t SkippedWordBytes = 4;
inline constexpr std::int64_t UnusedFloats = 6;
inline constexpr std::int64_t PerBoneTableFloats = 4;
inline constexpr std::int64_t ExtraBlockFloats = 10;
}  // namespace Placement

// Int32 length, that many bytes (read as bytes, like a name), then one
// skipped word per entry of the material index list.
namespace MaterialNote {
inline constexpr std::int32_t SkippedWordBytes = 4;
}

// The fixed head of a part record. Fields not listed are unused Int32 values,
// except the three raw blocks (a Vector4 and two Vector3 values) from
// RawBlocks to RawBlocksEnd: a cut inside them fails as a short read, a cut
// anywhere else in the head as the end of the stream.
namespace PartField {
inline constexpr std::size_t LodIndex = 0;     // Int32: only level 0 is converted
inline constexpr std::size_t VertexCount = 4;  // Int32: indices run from 0 to this - 1
inline constexpr std::size_t FaceCount = 8;    // Int32: triangles
inline constexpr std::size_t IndexSize = 20;   // Int32: 4 = 32-bit indices, anything else 16-bit
inline constexpr std::size_t RawBlocks = 32;
inline constexpr std::size_t RawBlocksEnd = 72;
inline constexpr std::size_t AttributeCount = 76;  // byte: descriptors that follow the head
}  // namespace PartField
inline constexpr std::size_t PartHeadBytes = 77;

// One attribute descriptor, AttributeCount of them after the head.
namespace DescriptorByte {
inline constexpr std::size_t Buffer = 0;  // 0: the second vertex buffer; anything else: the first
inline constexpr std::size_t Type = 1;    // AssetParsers::AttributeType
inline constexpr std::size_t Usage = 2;   // AssetParsers::AttributeUsage
}  // namespace DescriptorByte
inline constexpr std::size_t DescriptorBytes = 4;

// After the descriptors: unused values (Int32, Float32, byte, six Int32, byte),
// then Int32 h and h unused records; all read value by value.
namespace PartTail {
inline constexpr std::int64_t UnusedBytes = 34;
inline constexpr std::int64_t RecordBytes = 40;
}  // namespace PartTail

}  // namespace Sorvane::MeshBodyFormat
