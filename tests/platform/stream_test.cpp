/*
 * Checks the platform stream layer through its public calls: a MemoryStream's position limits, a
 * ByteArray's zeroed storage and its move into a read-only stream, BinaryReader's little-endian
 * decoding, and BinaryWriter's encoding, text handling and OnFinish choice. Errors are checked by
 * type and often by exact message text, so a change in wording fails these tests.
 */
#include "platform/binary_io.h"
#include "platform/errors.h"
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

using namespace Platform;

// Setting a position past the three bytes succeeds. The failure comes only at the next read: a raw
// Read returns 0 bytes and a BinaryReader throws EndOfStreamException.
TEST(MemoryStream, PositionsPastTheEndAreAcceptedAndReadNothing) {
    MemoryStream stream(Bytes{1, 2, 3});
    stream.SetPosition(10);
    std::uint8_t byte = 0;
    EXPECT_EQ(stream.Read(std::span(&byte, 1)), 0u);
    BinaryReader reader(stream);
    try {
        reader.ReadInt32();
        FAIL();
    } catch (const EndOfStreamException& e) {
        EXPECT_EQ(e.Message(), "Unable to read beyond the end of the stream.");
    }
    // 2147483647, that is 2^31 - 1, is accepted. The next test shows that 2^31 is refused.
    stream.SetPosition(2147483647);
}

TEST(MemoryStream, RefusesNegativeAndHugePositions) {
    MemoryStream stream(Bytes{});
    try {
        stream.SetPosition(-3);
        FAIL();
    } catch (const ArgumentOutOfRangeException& e) {
        // The message names the rejected value twice, once in the text and once after NewLine, so
        // the platform's line ending is part of the expected text.
        EXPECT_EQ(e.Message(), std::string("value ('-3') must be a non-negative value. (Parameter 'value')") +
                                   std::string(NewLine) + "Actual value was -3.");
    }
    try {
        stream.SetPosition(2147483648LL);
        FAIL();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.Message(),
                  "Stream length must be non-negative and less than 2^31 - 1 - origin. (Parameter 'value')");
    }
}

// Small arrays come from the heap, large ones straight from the system: both
// start as zeros, and a stream reads either in place.
TEST(ByteArray, StartsAsZerosAndIsReadInPlaceByAStream) {
    // 64 << 20 is 67,108,864 bytes. After the zero check, the first and last bytes are set to 7
    // and 9 so the stream's reads can find each end.
    for (const std::size_t size : {std::size_t{5}, std::size_t{64} << 20}) {
        ByteArray array(size);
        ASSERT_EQ(array.size(), size);
        EXPECT_EQ(std::count(array.begin(), array.end(), 0), static_cast<std::ptrdiff_t>(size)) << size;
        array[0] = 7;
        array[size - 1] = 9;

        MemoryStream stream(std::move(array));
        // Moving the array into the stream empties the source and gives a stream that refuses
        // writes.
        EXPECT_TRUE(array.empty());
        EXPECT_EQ(stream.Length(), static_cast<std::int64_t>(size));
        EXPECT_FALSE(stream.CanWrite());
        BinaryReader reader(stream);
        EXPECT_EQ(reader.ReadByte(), 7);
        stream.SetPosition(static_cast<std::int64_t>(size) - 1);
        EXPECT_EQ(reader.ReadByte(), 9);
        EXPECT_THROW(reader.ReadByte(), EndOfStreamException);
        EXPECT_THROW(stream.Write(Bytes{1}), NotSupportedException);
        // The array is the stream's own, not handed out as growable bytes.
        EXPECT_THROW(stream.Data(), UnauthorizedAccessException);
    }
    EXPECT_EQ(ByteArray(Bytes{1, 2, 3}), (Bytes{1, 2, 3}));
    EXPECT_FALSE(ByteArray(Bytes{1, 2, 3}) == (Bytes{1, 2}));
    EXPECT_TRUE(ByteArray().empty());
}

TEST(BinaryReader, ReadsLittleEndianValues) {
    // 01 02 03 04, read low byte first, give 0x04030201. 00 00 80 3F likewise give 0x3F800000, the
    // bit pattern of 1.0f.
    MemoryStream stream(Bytes{0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x80, 0x3F, 0xFF});
    BinaryReader reader(stream);
    EXPECT_EQ(reader.ReadUInt32(), 0x04030201u);
    EXPECT_EQ(reader.ReadSingle(), 1.0f);
    EXPECT_EQ(reader.ReadByte(), 0xFF);
    EXPECT_THROW(reader.ReadByte(), EndOfStreamException);
}

TEST(BinaryWriter, WritesValuesAndTextAndHonoursTheFinishChoice) {
    MemoryStream stream;
    {
        BinaryWriter writer(stream, BinaryWriter::OnFinish::LeaveOpen);
        writer.Write(std::uint32_t{0x74736163});
        writer.Write(std::uint16_t{0x7632});
        writer.Write(1.0f);
        writer.WriteUtf8(u"\u00E9");
        writer.WriteAscii(u"\u00E9a");
        writer.Finish();
    }
    EXPECT_TRUE(stream.IsOpen());
    // Each integer appears low byte first: 0x74736163 as 63 61 73 74 and 0x7632 as 32 76. The é
    // becomes C3 A9 under WriteUtf8 but '?' under WriteAscii.
    const Bytes expected{0x63, 0x61, 0x73, 0x74, 0x32, 0x76, 0x00, 0x00, 0x80, 0x3F, 0xC3, 0xA9, '?', 'a'};
    EXPECT_EQ(stream.Data(), expected);
    {
        BinaryWriter writer(stream, BinaryWriter::OnFinish::Close);
        writer.Write(std::uint8_t{1});
    }
    EXPECT_FALSE(stream.IsOpen());
}

TEST(BinaryWriter, RefusesAStreamThatCannotBeWritten) {
    // The false argument makes the stream read-only, so the writer's constructor throws before any
    // write.
    MemoryStream readOnly(Bytes{}, false);
    try {
        BinaryWriter writer(readOnly, BinaryWriter::OnFinish::LeaveOpen);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.Message(), "Stream was not writable.");
    }
}

TEST(BinaryWriter, LargeBlocksArriveWhole) {
    MemoryStream stream;
    Bytes block(200000);
    // Truncating i * 7 to a byte varies the pattern, so a block copied out of order or with a gap
    // would not compare equal.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    BinaryWriter writer(stream, BinaryWriter::OnFinish::LeaveOpen);
    writer.Write(std::uint8_t{9});
    writer.WriteBytes(block);
    writer.Write(std::uint8_t{10});
    writer.Finish();
    ASSERT_EQ(stream.Data().size(), block.size() + 2);
    EXPECT_EQ(stream.Data().front(), 9);
    EXPECT_EQ(stream.Data().back(), 10);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), stream.Data().begin() + 1));
}
