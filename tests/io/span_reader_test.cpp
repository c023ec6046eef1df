// Little-endian reads from a byte view and the seek rules.
#include "io/span_reader.h"

#include "io_test_helpers.h"
#include "numerics/vectors.h"

#include "support/standard_errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using Ostrel::IO::SeekMode;
using Ostrel::IO::SpanReader;

namespace {

// Bytes 01 to 08; a read of n bytes at position p takes bytes p to p+n-1, with the byte at p as
// the lowest.
const std::vector<std::uint8_t> Eight = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
// Expected when a read starts at a position outside the view. TooShort below is expected when the
// position is inside the view but fewer bytes remain than the read needs.
const std::string OutOfRange = Sorvane::Testing::Expected::OutOfRange.message;
const std::string TooShort = Sorvane::Testing::Expected::OutOfRangeLength.message;

}  // namespace

// Traced: the first read gives 01. Then 02 and 03 give 0x0302, because the first byte is the low
// one. After 1 + 2 + 1 bytes the position is 4, and the last four bytes give 0x08070605 and reach
// the end, 8.
TEST(SpanReader, ReadsLittleEndianValuesAndAdvances) {
    SpanReader reader(Eight);
    EXPECT_EQ(reader.Position(), 0);
    EXPECT_EQ(reader.Read<std::uint8_t>(), 0x01);
    EXPECT_EQ(reader.Read<std::uint16_t>(), 0x0302);
    EXPECT_EQ(reader.Read<std::int8_t>(), 0x04);
    EXPECT_EQ(reader.Position(), 4);
    EXPECT_EQ(reader.Read<std::uint32_t>(), 0x08070605u);
    EXPECT_EQ(reader.Position(), 8);

    SpanReader again(Eight);
    EXPECT_EQ(again.Read<std::uint64_t>(), 0x0807060504030201ull);
    again.Seek(4, SeekMode::Begin);
    EXPECT_EQ(again.Read<std::int32_t>(), 0x08070605);

    // FE FF FF FF is 0xFFFFFFFE, which is -2 in two's complement, so signed reads keep the sign.
    const std::vector<std::uint8_t> negative = {0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(SpanReader(negative).Read<std::int32_t>(), -2);

    // Unaligned vector image at offset 1.
    std::vector<std::uint8_t> bytes(13);
    // Twelve bytes of floats go at offset 1 of a 13-byte buffer. The vector starts at an odd
    // offset and ends on the last byte, so the position goes from 1 to 13.
    const float xyz[3] = {1.5f, -2.0f, 1e-3f};
    std::memcpy(bytes.data() + 1, xyz, sizeof xyz);
    SpanReader vectors(bytes);
    vectors.Seek(1, SeekMode::Begin);
    EXPECT_EQ(vectors.Read<Ostrel::Vector3>(), (Ostrel::Vector3{1.5f, -2.0f, 1e-3f}));
    EXPECT_EQ(vectors.Position(), 13);
}

// A failed read moves nothing: the position stays at 8 at the end, and at 5 when only three of the
// four bytes needed remain. An empty view fails every read, and its end is 0.
TEST(SpanReader, RejectsReadPastTheEnd) {
    SpanReader reader(Eight);
    reader.Seek(4, SeekMode::Begin);
    reader.Read<std::uint32_t>();
    EXPECT_THROW_MSG(reader.Read<std::uint8_t>(), Platform::ArgumentOutOfRangeException, TooShort);
    EXPECT_EQ(reader.Position(), 8);

    SpanReader partial(Eight);
    partial.Seek(5, SeekMode::Begin);
    EXPECT_THROW_MSG(partial.Read<std::uint32_t>(), Platform::ArgumentOutOfRangeException, TooShort);
    EXPECT_EQ(partial.Position(), 5);

    SpanReader empty(std::span<const std::uint8_t>{});
    EXPECT_THROW_MSG(empty.Read<std::uint8_t>(), Platform::ArgumentOutOfRangeException, TooShort);
    EXPECT_EQ(empty.Seek(0, SeekMode::End), 0);
}

// The values -1, 9 (one past the last position, 8) and the smallest int32 are each refused.
// Position then reports the value asked for, and the read fails with OutOfRange, not TooShort.
TEST(SpanReader, RejectsReadAtAPositionOutsideTheView) {
    // A refused seek keeps the position; the next read then fails without the parameter.
    for (const std::int32_t position : {-1, 9, std::numeric_limits<std::int32_t>::min()}) {
        SpanReader reader(Eight);
        EXPECT_ANY_THROW(reader.Seek(position, SeekMode::Begin));
        EXPECT_EQ(reader.Position(), position);
        EXPECT_THROW_MSG(reader.Read<std::uint8_t>(), Platform::ArgumentOutOfRangeException, OutOfRange);
        EXPECT_EQ(reader.Position(), position);
    }
}

// Rows with a result show that origin 0 counts from the start, 1 from the current position and 2
// from the end, where a positive offset moves back. So {0, 2, 2} lands on 8 - 2 = 6. End with -1
// gives 9 and End with 9 gives -1, and both are refused.
TEST(SpanReader, SeekFollowsItsOrigin) {
    struct Case {
        std::int32_t start;
        std::int32_t offset;
        int origin;
        std::optional<std::int64_t> result;  // none: refused
        std::string error;
    };
    // With start 8, 8 + max wraps to -2147483641. End with min gives 8 - min, which wraps to
    // -2147483640. Both count as before the start.
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        {0, 0, 2, 8, ""},
        {0, 2, 2, 6, ""},
        {0, 8, 2, 0, ""},
        {0, 8, 0, 8, ""},
        {2, 4, 1, 6, ""},
        {6, -6, 1, 0, ""},
        {0, -1, 2, std::nullopt, "Attempted to seek past the end of the buffer."},
        {0, 9, 0, std::nullopt, "Attempted to seek past the end of the buffer."},
        {0, -1, 0, std::nullopt, "Attempted to seek before the start of the buffer."},
        {3, -4, 1, std::nullopt, "Attempted to seek before the start of the buffer."},
        {0, 9, 2, std::nullopt, "Attempted to seek before the start of the buffer."},
        // The sums wrap in 32 bits.
        {8, max, 1, std::nullopt, "Attempted to seek before the start of the buffer."},
        {0, std::numeric_limits<std::int32_t>::min(), 2, std::nullopt,
         "Attempted to seek before the start of the buffer."},
        {0, 3, 3, std::nullopt, "3"},
        {0, 3, -1, std::nullopt, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start << " offset " << c.offset << " origin " << c.origin);
        SpanReader reader(Eight);
        reader.Seek(c.start, SeekMode::Begin);
        const auto origin = static_cast<SeekMode>(c.origin);
        // Refused rows pick the exception by kind. An origin outside 0..2 throws
        // NotImplementedException with the origin as its message and keeps the position at start.
        // A message containing "past" means EndOfStreamException, and the rest are IOException.
        if (c.result) {
            EXPECT_EQ(reader.Seek(c.offset, origin), *c.result);
            EXPECT_EQ(reader.Position(), *c.result);
        } else if (c.origin < 0 || c.origin > 2) {
            EXPECT_THROW_MSG(reader.Seek(c.offset, origin), Platform::NotImplementedException, c.error);
            EXPECT_EQ(reader.Position(), c.start);
        } else if (c.error.find("past") != std::string::npos) {
            EXPECT_THROW_MSG(reader.Seek(c.offset, origin), Platform::EndOfStreamException, c.error);
        } else {
            EXPECT_THROW_MSG(reader.Seek(c.offset, origin), Platform::IOException, c.error);
        }
    }
}
