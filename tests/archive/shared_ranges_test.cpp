// One copy of the parts of an area that files refer to: every range views
// exactly its own bytes, however the ranges overlap, nest, repeat or leave gaps.
#include "archive/shared_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

namespace Sorvane {
namespace {

TEST(SharedRanges, EveryRangeViewsItsOwnBytesFromOneCopy) {
    Platform::Bytes area(64);
    std::iota(area.begin(), area.end(), std::uint8_t{1});
    const std::vector<SharedRanges::Range> ranges = {
        {40, 8},  // given out of order
        {0, 4},   {2, 4},   // overlapping
        {10, 12}, {12, 3},  // nested
        {10, 12},           // repeated
        {22, 2},            // adjacent to the one before
        {30, 0},  {64, 0},  // empty, also at the very end
        {56, 8},            // up to the end
    };
    const SharedRanges shared(area, ranges);
    const SharedBytes first = shared.View(ranges[0]);
    for (const SharedRanges::Range& range : ranges) {
        const SharedBytes bytes = shared.View(range);
        EXPECT_EQ(bytes.owner, first.owner);
        ASSERT_EQ(bytes.view.size(), range.size) << range.start;
        EXPECT_TRUE(std::equal(bytes.view.begin(), bytes.view.end(),
                               area.begin() + static_cast<std::ptrdiff_t>(range.start)))
            << range.start;
    }
    // The union only: 0-6, 10-24, 40-48, 56-64.
    EXPECT_EQ(first.owner->size(), 6u + 14u + 8u + 8u);
}

}  // namespace
}  // namespace Sorvane
