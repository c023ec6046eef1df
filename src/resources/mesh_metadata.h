// The "rend::MeshMetadata" record of a mesh resource: where each level of
// detail's vertex and index buffers lie, and which skeleton the mesh uses.
#pragma once

#include "archive/metadata.h"
#include "numerics/vectors.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Sorvane::Metadatas {

// One level of detail's layout: 13 words carried whole, of which words 1 to 4
// place the buffers in the mesh file's decompressed bytes.
struct MeshFileLayout {
    std::array<std::int32_t, 13> Words{};
    // True for the layouts the record's count covers, false for the trailing one.
    bool IsListed = false;

    // Absolute position of the first vertex buffer; the second vertex buffer
    // and the index buffer follow it directly.
    std::int32_t DataOffset() const { return Words[1]; }
    std::int32_t Buffer0Size() const { return Words[2]; }
    std::int32_t Buffer1Size() const { return Words[3]; }
    std::int32_t IndexBufferSize() const { return Words[4]; }
};

class MeshMetadata final : public IMetadata {
public:
    MeshMetadata() = default;

    // Counted layouts in record order, then the trailing one; never empty after Parse.
    std::vector<MeshFileLayout> Layouts;
    // Resource ID of the skeleton; 0 = none.
    std::uint64_t SkeletonId = 0;

    // Kept as the record holds them; nothing reads them and their meaning is
    // unknown: the vectors at offsets 8, 20 and 40, the three flag bytes (true
    // only for exactly 1), the word after the first skipped block and the six
    // after the second.
    std::array<Ostrel::Vector3, 3> Vectors{};
    std::array<bool, 3> Flags{};
    std::int32_t WordAfterFirstBlock = 0;
    std::array<std::int32_t, 6> WordsAfterSecondBlock{};

    // Walks the record once, front to back; appends to Layouts. No value is
    // range-checked; reads past the record's end and skips outside it fail
    // with the span reader's errors.
    void Parse(std::span<const std::uint8_t> record) override;
};

}  // namespace Sorvane::Metadatas
