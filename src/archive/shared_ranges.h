// One immutable copy of the parts of a table's area that its files refer to.
// Many file records may name the same large block, or blocks that overlap;
// each file's bytes are a view into the one copy instead of a copy of its own,
// so memory is bounded by the area, not by the number of records.
#pragma once

#include "platform/stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Sorvane {

// Bytes that are never written, with what keeps them alive.
struct SharedBytes {
    std::shared_ptr<const Platform::Bytes> owner;
    std::span<const std::uint8_t> view;
};

class SharedRanges {
public:
    struct Range {
        std::size_t start;
        std::size_t size;
    };

    // Copies the union of the ranges, each of which lies inside the area.
    SharedRanges(std::span<const std::uint8_t> area, std::vector<Range> ranges);

    // The bytes of a range that was given to the constructor.
    SharedBytes View(Range range) const;

private:
    struct Piece {
        std::size_t start;  // in the area
        std::size_t end;
        std::size_t copyAt;  // in the copy
    };
    std::vector<Piece> pieces_;  // disjoint, by start
    std::shared_ptr<const Platform::Bytes> copy_;
};

}  // namespace Sorvane
