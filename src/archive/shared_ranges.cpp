// The union of the ranges, copied once, and views into it.
#include "archive/shared_ranges.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Sorvane {

SharedRanges::SharedRanges(std::span<const std::uint8_t> area, std::vector<Range> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    std::size_t copied = 0;
    for (const Range& range : ranges) {
        if (range.size == 0) continue;  // viewed as nothing, wherever it lies
        const std::size_t end = range.start + range.size;
        if (!pieces_.empty() && range.start <= pieces_.back().end) {
            Piece& last = pieces_.back();
            if (end > last.end) {
                copied += end - last.end;
                last.end = end;
            }
            continue;
        }
        pieces_.push_back({range.start, end, copied});
        copied += range.size;
    }
    auto copy = std::make_shared<Platform::Bytes>();
    copy->reserve(copied);
    for (const Piece& piece : pieces_) {
        copy->insert(copy->end(), area.begin() + static_cast<std::ptrdiff_t>(piece.start),
                     area.begin() + static_cast<std::ptrdiff_t>(piece.end));
    }
    copy_ = std::move(copy);
}

SharedBytes SharedRanges::View(Range range) const {
    if (range.size == 0) return {copy_, {}};
    // The piece that holds the range: the last one starting at or before it.
    const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), range.start,
                                        [](std::size_t start, const Piece& piece) { return start < piece.start; });
    const Piece& piece = *(after - 1);
    return {copy_, std::span<const std::uint8_t>(*copy_).subspan(piece.copyAt + (range.start - piece.start), range.size)};
}

}  // namespace Sorvane
