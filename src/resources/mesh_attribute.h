// One vertex attribute descriptor of a mesh part: how the attribute is packed
// (its type code), what it means (its usage code) and where it sits inside a
// vertex of its vertex buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Sorvane::AssetParsers {

// How an attribute's components are packed; the descriptor's second byte.
// Components are X, Y, Z, W in that order, little-endian.
enum class AttributeType : std::uint8_t {
    Float1 = 0,      // one 32-bit float
    Float2 = 1,      // two 32-bit floats
    Float3 = 2,      // three
    Float4 = 3,      // four
    Bgra8UNorm = 4,  // four unsigned bytes over 255: X from byte 2, Y from 1, Z from 0, W from 3
    UInt8x4 = 5,     // four unsigned bytes, raw
    Undecoded6 = 6,
    Int16x2 = 7,  // two signed 16-bit integers, raw
    Int16x4 = 8,  // four
    Undecoded9 = 9,
    Undecoded10 = 10,
    Undecoded11 = 11,
    Undecoded12 = 12,
    UInt16x4 = 13,  // four unsigned 16-bit integers, raw
    Undecoded14 = 14,
    UInt32 = 15,  // one unsigned 32-bit integer, raw
    Undecoded16 = 16,
};

// Codes 0 to 16 have a size; a descriptor with a larger one is refused.
inline constexpr std::size_t AttributeTypeCount = 17;

struct AttributeTypeSize {
    // Bytes the attribute takes in a vertex.
    std::uint8_t Bytes;
    // Components it decodes to; 0 for the types that are laid out but never decoded.
    std::uint8_t Components;
};

// By type code. Undecoded types still take their bytes in the vertex layout.
inline constexpr std::array<AttributeTypeSize, AttributeTypeCount> AttributeSizes = {{
    {4, 1},   // Float1
    {8, 2},   // Float2
    {12, 3},  // Float3
    {16, 4},  // Float4
    {4, 4},   // Bgra8UNorm
    {4, 4},   // UInt8x4
    {4, 0},   // 6
    {4, 2},   // Int16x2
    {8, 4},   // Int16x4
    {4, 0},   // 9
    {8, 0},   // 10
    {16, 0},  // 11
    {8, 0},   // 12
    {8, 4},   // UInt16x4
    {1, 0},   // 14
    {4, 1},   // UInt32
    {2, 0},   // 16
}};

// What an attribute means; the descriptor's third byte. Other codes are laid
// out and never decoded.
enum class AttributeUsage : std::uint8_t {
    Position = 0,
    Normal = 1,
    UV = 2,
    BoneIndices = 5,
    BoneWeights = 6,
};

struct MeshAttribute {
    AttributeType Type = AttributeType::Float1;
    AttributeUsage Usage = AttributeUsage::Position;
    // Byte offset inside one vertex of its buffer.
    std::int32_t Offset = 0;
    // Bytes, from AttributeSizes.
    std::int32_t Size = 0;
    // The attribute lives in the second vertex buffer (descriptor buffer byte 0).
    bool InSecondBuffer = false;
};

}  // namespace Sorvane::AssetParsers
