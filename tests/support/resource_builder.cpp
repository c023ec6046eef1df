// Byte builders for mesh metadata records, skeleton resources and packed
// vertex attributes.
#include "support/resource_builder.h"

#include "numerics/conversions.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace Sorvane::Testing {
namespace {

using LittleEndian::Append;
using Ostrel::Numerics::ToInt32Saturating;
using Ostrel::Numerics::ToUInt16Bits;
using Ostrel::Numerics::ToUInt32Saturating;
using Ostrel::Numerics::ToUInt8Bits;

// Rounds up to the next multiple of 16 by adding 15 and clearing the low four bits; for example,
// 40 becomes 48, while 48 and 0 stay as they are.
std::size_t AlignUp16(std::size_t value) { return (value + 15) & ~std::size_t{15}; }

// Each of the 13 words goes out as a little-endian Int32, so every layout takes 52 bytes: the 52n
// of the record length.
void AppendLayout(Platform::Bytes& bytes, const MeshLayoutWords& words) {
    for (const std::int32_t word : words) Append(bytes, word);
}

}  // namespace

MeshLayoutWords MakeMeshLayout(std::int32_t dataOffset, std::int32_t buffer0Size, std::int32_t buffer1Size,
                               std::int32_t indexBufferSize) {
    MeshLayoutWords words{};
    words[1] = dataOffset;
    words[2] = buffer0Size;
    words[3] = buffer1Size;
    words[4] = indexBufferSize;
    return words;
}

// The append order fixes the offsets that MeshMetadataOffsets names: 8 header bytes, vector 0 at
// 8, vector 1 at 20, two zero Int32s, vector 2 at 40, the flags at 52, a zero Int32 at 55, the
// skeleton ID at 59, the d length at 67 and block d at 71. The rest adds 4 + 4 + 24 + 12 + 4 + 52
// (trailing layout) + 1, giving 172 + d + e + 52n.
Platform::Bytes BuildMeshMetadataRecord(const MeshMetadataSpec& spec) {
    Platform::Bytes bytes;
    Append(bytes, std::uint32_t{0x4D455348});
    Append(bytes, std::uint32_t{1});
    Append(bytes, spec.vectors[0]);
    Append(bytes, spec.vectors[1]);
    Append(bytes, std::int32_t{0});
    Append(bytes, std::int32_t{0});
    Append(bytes, spec.vectors[2]);
    for (const std::uint8_t flag : spec.flagBytes) Append(bytes, flag);
    Append(bytes, std::int32_t{0});
    Append(bytes, spec.skeletonId);
    // An override changes only the stored length; block d's bytes are still written in full, so
    // the field and the bytes that follow can be made to disagree.
    Append(bytes, spec.dField.value_or(static_cast<std::int32_t>(spec.blockD.size())));
    bytes.insert(bytes.end(), spec.blockD.begin(), spec.blockD.end());
    Append(bytes, spec.wordAfterD);
    Append(bytes, spec.eField.value_or(static_cast<std::int32_t>(spec.blockE.size())));
    bytes.insert(bytes.end(), spec.blockE.begin(), spec.blockE.end());
    for (const std::int32_t word : spec.wordsAfterE) Append(bytes, word);
    for (int i = 0; i < 3; ++i) Append(bytes, std::int32_t{0});
    // The count covers only `layouts`; the trailing layout is written after them whether or not it
    // is counted.
    Append(bytes, spec.layoutCountField.value_or(static_cast<std::int32_t>(spec.layouts.size())));
    for (const MeshLayoutWords& layout : spec.layouts) AppendLayout(bytes, layout);
    AppendLayout(bytes, spec.trailingLayout);
    // The closing zero byte is one of the 172 fixed bytes.
    Append(bytes, std::uint8_t{0});
    return bytes;
}

// Every position is computed before any byte is written, and zero-filling resizes then bring the
// buffer to each position. With 3 slots, 3 bones and no extra bytes: slot offsets end at 40, so D
// = 48; pointers at 56; transforms at 80; parents at 176 (32 bytes per bone); IDs at 182; E = 194;
// T = 208; N = 224; name offsets at 240.
SkeletonResourceLayout BuildSkeletonResource(const SkeletonResourceSpec& spec) {
    SkeletonResourceLayout out;
    Platform::Bytes& bytes = out.bytes;
    // A negative slotCount writes no slots, but the default count field at 246 still stores the
    // raw negative value.
    const std::size_t slots = static_cast<std::size_t>(std::max(spec.slotCount, 0));
    const std::size_t boneCount = spec.bones.size();

    out.dataStart = AlignUp16(out.slotOffsetsAt + 4 * slots);
    out.pointersAt = out.dataStart + 8;
    out.transformsAt = out.pointersAt + 8 * slots;
    out.parentsAt = out.transformsAt + 32 * boneCount;
    out.idsAt = out.parentsAt + 2 * boneCount;
    out.dataEnd = out.idsAt + 4 * boneCount + spec.dataSizeExtra;
    out.nameTableAt = AlignUp16(out.dataEnd);
    out.nameBase = out.nameTableAt + 16;
    out.nameOffsetsAt = out.nameBase + 16;

    // Header.
    bytes.assign(16, 0);
    // The field holds D - 16, which is 32 in the example above.
    Append(bytes, static_cast<std::uint32_t>(out.dataStart - 16));
    Append(bytes, spec.dataSizeField.value_or(static_cast<std::int32_t>(out.dataEnd - out.dataStart)));
    Append(bytes, spec.slotCountField.value_or(spec.slotCount));
    // Slot i's offset is relative to D and points at the i-th Int64 after the bone count and the
    // float, so it lands on pointersAt + 8i.
    for (std::size_t i = 0; i < slots; ++i) Append(bytes, static_cast<std::uint32_t>(8 + 8 * i));
    bytes.resize(out.dataStart, 0);

    // Data block: bone count, a dropped float, the slot pointers, the tables.
    Append(bytes, spec.boneCountField.value_or(static_cast<std::int32_t>(boneCount)));
    // This float fills the 4 bytes between the bone count and the pointers, which keeps pointersAt
    // at D + 8.
    Append(bytes, 1.0f);
    // Table positions are stored relative to D; in the example they are 32, 128 and 134.
    const std::int64_t tables[3] = {static_cast<std::int64_t>(out.transformsAt - out.dataStart),
                                    static_cast<std::int64_t>(out.parentsAt - out.dataStart),
                                    static_cast<std::int64_t>(out.idsAt - out.dataStart)};
    // Slots past the third get offset 0. With fewer than three slots, the later tables are still
    // written, but no pointer is stored for them.
    for (std::size_t i = 0; i < slots; ++i) Append(bytes, i < 3 ? tables[i] : std::int64_t{0});
    for (const SkeletonBoneSpec& bone : spec.bones) {
        Append(bytes, bone.rotation);
        Append(bytes, bone.translation);
    }
    for (const SkeletonBoneSpec& bone : spec.bones) Append(bytes, bone.parent);
    for (const SkeletonBoneSpec& bone : spec.bones) Append(bytes, bone.id);
    // This zero fill covers the dataSizeExtra bytes as well as the alignment up to T.
    bytes.resize(out.nameTableAt, 0);

    // Name table: its base, the offsets array, then the names.
    Append(bytes, static_cast<std::uint32_t>(out.nameBase - out.nameTableAt));
    bytes.resize(out.nameBase, 0);
    // N starts with the 16-byte distance to the offsets array, then the count and a zero Int32,
    // which together fill the 16 bytes up to nameOffsetsAt.
    Append(bytes, static_cast<std::int64_t>(out.nameOffsetsAt - out.nameBase));
    Append(bytes, spec.nameCountField.value_or(static_cast<std::int32_t>(spec.names.size())));
    Append(bytes, std::int32_t{0});
    // Names begin right after one Int64 per name, and each offset is relative to N. For "root" and
    // "spine": 16 + 16 = 32 for "root", then 37 for "spine" (4 bytes plus its zero). An overridden
    // count field does not change how many offsets are written.
    std::size_t nameAt = out.nameOffsetsAt + 8 * spec.names.size();
    for (const std::string& name : spec.names) {
        Append(bytes, static_cast<std::int64_t>(nameAt - out.nameBase));
        nameAt += name.size() + 1;
    }
    for (const std::string& name : spec.names) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    return out;
}

// The type code indexes AttributeSizes, so a code past the table throws before anything is
// appended. Float and Int16 types write only as many components as the table gives, UInt8x4 and
// UInt16x4 always write all four, and UInt32 uses X alone.
void EncodeAttribute(Platform::Bytes& out, AttributeType type, std::array<double, 4> c) {
    const auto code = static_cast<std::size_t>(type);
    if (code >= AssetParsers::AttributeTypeCount) throw std::invalid_argument("attribute type without a size");
    const std::size_t components = AssetParsers::AttributeSizes[code].Components;
    switch (type) {
    case AttributeType::Float1:
    case AttributeType::Float2:
    case AttributeType::Float3:
    case AttributeType::Float4:
        for (std::size_t i = 0; i < components; ++i) Append(out, static_cast<float>(c[i]));
        return;
    case AttributeType::Bgra8UNorm:
        // The bytes come out in B, G, R, A order; for example, {10, 20, 30, 40} is written as 30,
        // 20, 10, 40.
        for (const std::size_t i : {2, 1, 0, 3}) Append(out, ToUInt8Bits(c[i]));
        return;
    case AttributeType::UInt8x4:
        for (const double v : c) Append(out, ToUInt8Bits(v));
        return;
    case AttributeType::Int16x2:
    case AttributeType::Int16x4:
        for (std::size_t i = 0; i < components; ++i) Append(out, static_cast<std::int16_t>(ToInt32Saturating(c[i])));
        return;
    case AttributeType::UInt16x4:
        for (const double v : c) Append(out, ToUInt16Bits(v));
        return;
    case AttributeType::UInt32:
        Append(out, ToUInt32Saturating(c[0]));
        return;
    default:
        // Any other type inside the table is written as zeros of its table size, which keeps the
        // attributes after it at their positions.
        out.insert(out.end(), AssetParsers::AttributeSizes[code].Bytes, 0);
        return;
    }
}

void EncodeFloats(Platform::Bytes& out, std::span<const float> values) {
    for (const float v : values) Append(out, v);
}

void EncodeUnormBytes(Platform::Bytes& out, std::array<std::uint8_t, 4> xyzw) {
    // The same 2, 1, 0, 3 reordering as Bgra8UNorm in EncodeAttribute.
    for (const std::size_t i : {2, 1, 0, 3}) out.push_back(xyzw[i]);
}

// Bytes are copied in X, Y, Z, W order, with no swap, unlike EncodeUnormBytes.
void EncodeRawBytes(Platform::Bytes& out, std::array<std::uint8_t, 4> xyzw) {
    out.insert(out.end(), xyzw.begin(), xyzw.end());
}

void EncodeInt16s(Platform::Bytes& out, std::span<const std::int16_t> values) {
    for (const std::int16_t v : values) Append(out, v);
}

void EncodeUInt16s(Platform::Bytes& out, std::array<std::uint16_t, 4> xyzw) {
    for (const std::uint16_t v : xyzw) Append(out, v);
}

void EncodeUInt32(Platform::Bytes& out, std::uint32_t value) { Append(out, value); }

}  // namespace Sorvane::Testing
