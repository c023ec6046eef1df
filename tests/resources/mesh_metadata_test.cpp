// The "rend::MeshMetadata" record: layouts, skeleton ID, stored values, the
// signed skips, and clean failure on every truncation.
#include "resources/mesh_metadata.h"

#include "platform/errors.h"
#include "support/expect_throw.h"
#include "support/resource_builder.h"

#include "support/standard_errors.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using Platform::Bytes;
using Sorvane::Metadatas::MeshFileLayout;
using Sorvane::Metadatas::MeshMetadata;
using namespace Sorvane::Testing;

// The failure a plain read raises when it runs past the end of the record; the truncation cases
// below expect it wherever the cut does not fall inside a skipped block.
const Thrown& OutOfRangeLength = Expected::OutOfRangeLength;
// The two seek failures differ in type and message, so a case can show which side of the record a
// signed skip left.
const Thrown SeekPastEnd{"System.IO.EndOfStreamException", "Attempted to seek past the end of the buffer."};
const Thrown SeekBeforeStart{"System.IO.IOException", "Attempted to seek before the start of the buffer."};

// Fills the layout with consecutive words from first, so Words(100) gives 100, 101, 102 and so on;
// each layout in a record differs from the others, and a shift in word order shows up in the
// comparison.
MeshLayoutWords Words(std::int32_t first) {
    MeshLayoutWords words{};
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = first + static_cast<std::int32_t>(i);
    return words;
}

TEST(MeshMetadata, MinimalRecordHoldsOnlyTheTrailingLayout) {
    MeshMetadataSpec spec;
    spec.trailingLayout = MakeMeshLayout(0x40, 96, 32, 12);
    const Bytes record = BuildMeshMetadataRecord(spec);
    // With both skipped blocks empty and no listed layouts, the record is 172 bytes. The next test
    // adds each block's length and 52 bytes for each listed layout to this.
    ASSERT_EQ(record.size(), 172u);

    MeshMetadata metadata;
    metadata.Parse(record);
    ASSERT_EQ(metadata.Layouts.size(), 1u);
    const MeshFileLayout& layout = metadata.Layouts[0];
    EXPECT_FALSE(layout.IsListed);
    EXPECT_EQ(layout.DataOffset(), 0x40);
    EXPECT_EQ(layout.Buffer0Size(), 96);
    EXPECT_EQ(layout.Buffer1Size(), 32);
    EXPECT_EQ(layout.IndexBufferSize(), 12);
    EXPECT_EQ(metadata.SkeletonId, 0u);

    // Cutting only the last byte leaves the trailing layout one byte short, so the trailing layout
    // is required even when no layouts are listed.
    const Bytes shorter(record.begin(), record.end() - 1);
    EXPECT_EQ(ThrownBy([&] { MeshMetadata().Parse(shorter); }), OutOfRangeLength);
}

TEST(MeshMetadata, ReadsCountedLayoutsStoredValuesAndSkeletonIdPastSkippedBlocks) {
    MeshMetadataSpec spec;
    // Every byte of the ID differs, so a wrong byte order would change the value. The check below
    // finds 0x08, the lowest byte, at the field's first offset.
    spec.skeletonId = 0x0102030405060708ull;
    spec.vectors = {Ostrel::Vector3{1, 2, 3}, Ostrel::Vector3{-4, 5.5f, 6}, Ostrel::Vector3{7, 8, 9}};
    spec.blockD = Bytes(5, 0xEE);
    spec.blockE = Bytes(3, 0xDD);
    spec.wordAfterD = -77;
    spec.wordsAfterE = {1, 2, 3, 4, 5, -6};
    spec.layouts = {Words(100), Words(200)};
    spec.trailingLayout = Words(300);
    const Bytes record = BuildMeshMetadataRecord(spec);
    // 172 for the bare record, plus 5 and 3 for the two blocks, plus 2 × 52 for the listed
    // layouts, gives 284.
    ASSERT_EQ(record.size(), 172u + 5 + 3 + 2 * 52);
    // The ID sits unaligned at offset 59.
    EXPECT_EQ(record[MeshMetadataOffsets::SkeletonId], 0x08);

    MeshMetadata metadata;
    metadata.Parse(record);
    // The two counted layouts come first and the trailing one last; only the trailing one has
    // IsListed false.
    ASSERT_EQ(metadata.Layouts.size(), 3u);
    EXPECT_EQ(metadata.Layouts[0].Words, Words(100));
    EXPECT_EQ(metadata.Layouts[1].Words, Words(200));
    EXPECT_EQ(metadata.Layouts[2].Words, Words(300));
    EXPECT_TRUE(metadata.Layouts[0].IsListed);
    EXPECT_TRUE(metadata.Layouts[1].IsListed);
    EXPECT_FALSE(metadata.Layouts[2].IsListed);
    EXPECT_EQ(metadata.SkeletonId, 0x0102030405060708ull);
    EXPECT_EQ(metadata.Vectors, spec.vectors);
    EXPECT_EQ(metadata.WordAfterFirstBlock, -77);
    EXPECT_EQ(metadata.WordsAfterSecondBlock, spec.wordsAfterE);
}

// Only a byte of exactly 1 reads as true; 2 and 255 are both false rather than merely non-zero.
TEST(MeshMetadata, FlagIsTrueOnlyForByteOne) {
    MeshMetadataSpec spec;
    spec.flagBytes = {1, 2, 255};
    MeshMetadata metadata;
    metadata.Parse(BuildMeshMetadataRecord(spec));
    EXPECT_EQ(metadata.Flags, (std::array<bool, 3>{true, false, false}));

    spec.flagBytes = {0, 1, 1};
    MeshMetadata other;
    other.Parse(BuildMeshMetadataRecord(spec));
    EXPECT_EQ(other.Flags, (std::array<bool, 3>{false, true, true}));
}

TEST(MeshMetadata, NonPositiveLayoutCountReadsOnlyTheTrailingLayout) {
    // A zero, negative or minimum count reads no counted layout and raises no error, so the loop
    // over the count must not run for any of these values.
    for (const std::int32_t count : {0, -1, INT32_MIN}) {
        MeshMetadataSpec spec;
        spec.layoutCountField = count;
        spec.trailingLayout = Words(7);
        MeshMetadata metadata;
        metadata.Parse(BuildMeshMetadataRecord(spec));
        ASSERT_EQ(metadata.Layouts.size(), 1u) << count;
        EXPECT_EQ(metadata.Layouts[0].Words, Words(7));
        EXPECT_FALSE(metadata.Layouts[0].IsListed);
    }
}

TEST(MeshMetadata, NegativeSkipMovesBackOntoTheLength) {
    // d = -4 steps back onto d itself, which is then read as the stored word;
    // everything after is read 4 bytes early.
    MeshMetadataSpec spec;
    spec.dField = -4;
    spec.wordAfterD = 0;  // now read as e
    spec.wordsAfterE = {11, 12, 13, 14, 15, 16};
    spec.trailingLayout = Words(100);
    MeshMetadata metadata;
    metadata.Parse(BuildMeshMetadataRecord(spec));
    // The skip of -4 put the read position back on d's own field, so the stored word reads back as
    // -4.
    EXPECT_EQ(metadata.WordAfterFirstBlock, -4);
    // The word written as wordAfterD (0) is taken as e, and the six words then start on the real e
    // field (0). This pushes 16 out of the array.
    EXPECT_EQ(metadata.WordsAfterSecondBlock, (std::array<std::int32_t, 6>{0, 11, 12, 13, 14, 15}));
    ASSERT_EQ(metadata.Layouts.size(), 1u);
    EXPECT_EQ(metadata.Layouts[0].Words[0], 0);  // the count field
    EXPECT_EQ(metadata.Layouts[0].Words[1], 100);
}

TEST(MeshMetadata, RejectsSkipOutsideRecord) {
    struct Case {
        std::optional<std::int32_t> d, e;
        Thrown failure;
    };
    // d is measured from offset 71, just past its own field, and e from offset 79 when both blocks
    // are empty. So -72 and -80 both land on -1. The 172-byte record leaves 93 bytes after e, so
    // 93 reaches the end exactly and 98 overshoots.
    const std::vector<Case> cases = {
        {-72, {}, SeekBeforeStart},
        {INT32_MIN, {}, SeekBeforeStart},
        // 71 + d wraps round in 32 bits to a negative position.
        {INT32_MAX, {}, SeekBeforeStart},
        {1000, {}, SeekPastEnd},
        {{}, 98, SeekPastEnd},
        {{}, -80, SeekBeforeStart},
        // A skip to exactly the end is allowed; the next read then fails.
        {{}, 93, OutOfRangeLength},
    };
    for (const Case& c : cases) {
        MeshMetadataSpec spec;
        spec.dField = c.d;
        spec.eField = c.e;
        // Absent fields print as 0 in the trace, so the label only tells which skip a case sets.
        SCOPED_TRACE("d " + std::to_string(c.d.value_or(0)) + ", e " + std::to_string(c.e.value_or(0)));
        EXPECT_EQ(ThrownBy([&] { MeshMetadata().Parse(BuildMeshMetadataRecord(spec)); }), c.failure);
    }
}

TEST(MeshMetadata, RejectsLayoutCountBeyondRecordKeepingLayoutsThatFit) {
    MeshMetadataSpec spec;
    spec.layouts = {Words(1), Words(2)};
    spec.layoutCountField = INT32_MAX;
    MeshMetadata metadata;
    // A named object, unlike the temporaries elsewhere, keeps the layouts read before the throw so
    // that they can be checked afterwards.
    EXPECT_EQ(ThrownBy([&] { metadata.Parse(BuildMeshMetadataRecord(spec)); }), OutOfRangeLength);
    // The two layouts, then the trailing one read as counted; the fourth does not fit.
    ASSERT_EQ(metadata.Layouts.size(), 3u);
    EXPECT_TRUE(metadata.Layouts[2].IsListed);
}

TEST(MeshMetadata, RejectsRecordCutShortAtEveryLength) {
    MeshMetadataSpec spec;
    spec.skeletonId = 42;
    spec.blockD = Bytes(3, 1);
    spec.blockE = Bytes(5, 2);
    spec.layouts = {Words(1), Words(2)};
    const Bytes full = BuildMeshMetadataRecord(spec);
    // Block D starts at 71 and is 3 bytes long. The word after it and the e field take 4 bytes
    // each, so the e field ends at 82.
    const std::size_t afterD = 71 + 3;
    const std::size_t eLengthEnd = afterD + 8;
    for (std::size_t length = 0; length < full.size(); ++length) {
        // Its own allocation, so that a read past the cut is seen by AddressSanitizer.
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        // For cut lengths 71 to 73 the skip over block D, and for 82 to 86 the skip over block E,
        // lands past the cut, so a seek error is raised. At 74, the skip lands exactly on the end,
        // which is allowed, and the following read fails instead.
        const bool insideSkip = (length >= 71 && length < afterD) || (length >= eLengthEnd && length < eLengthEnd + 5);
        EXPECT_EQ(ThrownBy([&] { MeshMetadata().Parse(cut); }), insideSkip ? SeekPastEnd : OutOfRangeLength)
            << "length " << length;
    }
    // Sixteen bytes past the record's end are ignored; parsing stops after the trailing layout.
    Bytes longer = full;
    longer.insert(longer.end(), 16, 0xFF);
    MeshMetadata metadata;
    metadata.Parse(longer);
    EXPECT_EQ(metadata.Layouts.size(), 3u);
    EXPECT_EQ(metadata.SkeletonId, 42u);
}

}  // namespace
