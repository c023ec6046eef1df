// Test-side builders for the resources the converter reads: the
// "rend::MeshMetadata" record, skeleton resources and packed vertex
// attributes. Each builder lays out real bytes from a short description and
// reports where its fields went, so hostile cases can patch them.
#pragma once

#include "numerics/vectors.h"
#include "platform/stream.h"
#include "resources/mesh_attribute.h"
#include "support/byte_writer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace Sorvane::Testing {

// The converter's own codes, so that a test names what it lays out.
using AssetParsers::AttributeType;
using AssetParsers::AttributeUsage;

// ---- "rend::MeshMetadata" record --------------------------------------------

// The 13 words of one level-of-detail layout.
using MeshLayoutWords = std::array<std::int32_t, 13>;

// A layout with its buffer words set (1 data offset, 2 and 3 vertex buffer
// sizes, 4 index buffer size) and the others 0.
MeshLayoutWords MakeMeshLayout(std::int32_t dataOffset, std::int32_t buffer0Size, std::int32_t buffer1Size,
                               std::int32_t indexBufferSize);

struct MeshMetadataSpec {
    std::uint64_t skeletonId = 0;
    // The three stored vectors, at offsets 8, 20 and 40.
    std::array<Ostrel::Vector3, 3> vectors{};
    // The three flag bytes at 52 to 54.
    std::array<std::uint8_t, 3> flagBytes{};
    // The skipped blocks; their length fields are written from their sizes
    // unless overridden below.
    Platform::Bytes blockD;
    Platform::Bytes blockE;
    // The stored Int32 after block d, then the six after block e.
    std::int32_t wordAfterD = 0;
    std::array<std::int32_t, 6> wordsAfterE{};
    // Counted layouts, then the trailing one that every record has.
    std::vector<MeshLayoutWords> layouts;
    MeshLayoutWords trailingLayout{};
    // Raw overrides of the length and count fields (the bytes still follow
    // the blocks and layouts above).
    std::optional<std::int32_t> dField;
    std::optional<std::int32_t> eField;
    std::optional<std::int32_t> layoutCountField;
};

// Record offsets of the fixed fields.
struct MeshMetadataOffsets {
    static constexpr std::size_t Vectors0 = 8;
    static constexpr std::size_t Vectors1 = 20;
    static constexpr std::size_t Vectors2 = 40;
    static constexpr std::size_t Flags = 52;
    static constexpr std::size_t SkeletonId = 59;
    static constexpr std::size_t DLength = 67;
    static constexpr std::size_t BlockD = 71;
};

// The record's bytes: 172 + d + e + 52n long.
Platform::Bytes BuildMeshMetadataRecord(const MeshMetadataSpec& spec);

// ---- Skeleton resource --------------------------------------------------------

struct SkeletonBoneSpec {
    Ostrel::Quaternion rotation = Ostrel::Quaternion::Identity();
    // X, Y, Z in file units (the reader scales by 100); W is read and dropped.
    Ostrel::Vector4 translation{};
    std::int16_t parent = -1;
    std::uint32_t id = 0;
};

struct SkeletonResourceSpec {
    std::vector<SkeletonBoneSpec> bones;
    // Slots written: the three tables the reader uses, and `extraSlots` more
    // pointing at an empty spot inside the data. With fewer than three, only
    // that many slots are written (the tables still are).
    std::int32_t slotCount = 3;
    // Names of the first bones, in order; may be longer than `bones`.
    std::vector<std::string> names;

    // Raw overrides of fields whose true value the builder computes.
    std::optional<std::int32_t> boneCountField;
    std::optional<std::int32_t> slotCountField;
    std::optional<std::int32_t> nameCountField;
    // Data size field (E = D + value); defaults to the real data size.
    std::optional<std::int32_t> dataSizeField;
    // Bytes of padding between the data end and the name table (the name
    // table starts at the next multiple of 16 after the data end + padding,
    // which the builder reaches by enlarging the data size when needed).
    std::uint32_t dataSizeExtra = 0;
};

// Where the builder put each field, as absolute byte positions.
struct SkeletonResourceLayout {
    Platform::Bytes bytes;
    std::size_t dataOffsetAt = 16;   // UInt32, D - 16
    std::size_t dataSizeAt = 20;     // Int32, E - D
    std::size_t slotCountAt = 24;    // Int32
    std::size_t slotOffsetsAt = 28;  // n x UInt32
    std::size_t dataStart = 0;       // D
    std::size_t dataEnd = 0;         // E
    std::size_t pointersAt = 0;      // Int64 per slot (slot offset i = pointersAt - D + 8i)
    std::size_t transformsAt = 0;    // table 0
    std::size_t parentsAt = 0;       // table 1
    std::size_t idsAt = 0;           // table 2
    std::size_t nameTableAt = 0;     // T: UInt32, N - T
    std::size_t nameBase = 0;        // N: Int64 array offset, Int32 count
    std::size_t nameOffsetsAt = 0;   // count x Int64, relative to N
};

SkeletonResourceLayout BuildSkeletonResource(const SkeletonResourceSpec& spec);

// ---- Packed vertex attributes ------------------------------------------------------

// Appends one attribute value of the given type, components X, Y, Z, W (only
// as many as the type carries are used). Bgra8UNorm takes its components as
// byte values 0-255 (decoded as value/255). An undecoded type is written as
// its size in zero bytes.
void EncodeAttribute(Platform::Bytes& out, AttributeType type, std::array<double, 4> components = {});

// Typed shorthands for the decodable types.
void EncodeFloats(Platform::Bytes& out, std::span<const float> values);             // types 0-3
void EncodeUnormBytes(Platform::Bytes& out, std::array<std::uint8_t, 4> xyzw);       // type 4
void EncodeRawBytes(Platform::Bytes& out, std::array<std::uint8_t, 4> xyzw);         // type 5
void EncodeInt16s(Platform::Bytes& out, std::span<const std::int16_t> values);       // types 7, 8
void EncodeUInt16s(Platform::Bytes& out, std::array<std::uint16_t, 4> xyzw);         // type 13
void EncodeUInt32(Platform::Bytes& out, std::uint32_t value);                        // type 15

}  // namespace Sorvane::Testing
