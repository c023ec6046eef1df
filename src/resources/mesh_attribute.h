// One vertex attribute descriptor of a mesh part: how the attribute is packed
// and where it sits inside a vertex of its vertex buffer.
#pragma once

#include <cstdint>

namespace Sorvane::AssetParsers {

struct MeshAttribute {
    // Packing code; indexes the attribute size table and picks the decoding.
    std::int32_t Type = 0;
    // 0 position, 1 normal, 2 UV, 5 bone indices, 6 bone weights; others are laid out only.
    std::int32_t Usage = 0;
    // Byte offset inside one vertex of its buffer.
    std::int32_t Offset = 0;
    // Byte size, from the attribute size table.
    std::int32_t Size = 0;
    // The attribute lives in the second vertex buffer (descriptor buffer byte 0).
    bool InSecondBuffer = false;
};

}  // namespace Sorvane::AssetParsers
