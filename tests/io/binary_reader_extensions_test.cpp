// Zero-terminated strings, raw structures and structure arrays from a stream.
#include "io/binary_reader_extensions.h"

#include "io_test_helpers.h"
#include "numerics/vectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <limits>

using Ostrel::IO::BinaryReaderExtensions;
using IoTests::ScriptedStream;
using Platform::BinaryReader;
using Platform::Bytes;
using Platform::MemoryStream;

namespace {

// Copies the object representation of value, in the machine's own byte order and layout, so the
// tests build exactly the images that ReadStruct and ReadStructArray take back.
template <typename T>
void Append(Bytes& bytes, const T& value) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// The message for a structure cut short, which differs from the end-of-stream message the string
// reader gives.
const std::string ShortRead = "I/O error occurred.";

}  // namespace

TEST(ZeroTerminatedString, TakesOneCharacterPerByte) {
    // Bytes: 'A', 0xE9, terminator, 0xC3 0xA9, terminator, terminator, 'z'. The terminator is
    // consumed with the string, so the first read ends at 3 and the empty third string ends at 7,
    // before 'z'.
    MemoryStream stream(Bytes{0x41, 0xE9, 0x00, 0xC3, 0xA9, 0x00, 0x00, 0x7A});
    BinaryReader reader(stream);
    EXPECT_EQ(BinaryReaderExtensions::ReadUTF8NullTerminatedString(reader), u"A\u00E9");
    EXPECT_EQ(stream.Position(), 3);
    // A UTF-8 sequence is not decoded.
    EXPECT_EQ(BinaryReaderExtensions::ReadUTF8NullTerminatedString(reader), u"\u00C3\u00A9");
    EXPECT_EQ(BinaryReaderExtensions::ReadUTF8NullTerminatedString(reader), u"");
    EXPECT_EQ(stream.Position(), 7);

    // A thousand characters before the terminator come back whole.
    Bytes longText(1000, 'x');
    longText.push_back(0);
    MemoryStream longStream(longText);
    BinaryReader longReader(longStream);
    EXPECT_EQ(BinaryReaderExtensions::ReadUTF8NullTerminatedString(longReader), std::u16string(1000, u'x'));
}

TEST(ZeroTerminatedString, RejectsMissingTerminator) {
    // With no terminator the read runs off the end, which gives the end-of-stream error rather
    // than the short-read message.
    MemoryStream stream(Bytes{0x41});
    BinaryReader reader(stream);
    EXPECT_THROW_MSG(BinaryReaderExtensions::ReadUTF8NullTerminatedString(reader), Platform::EndOfStreamException,
                     "Unable to read beyond the end of the stream.");
}

TEST(ZeroTerminatedString, AtAnOffsetPutsThePositionBack) {
    // The offset form reads "hi" at offset 2 and then seeks back to where the stream stood, here
    // 1.
    MemoryStream stream(Bytes{0x00, 0x01, 'h', 'i', 0x00, 'n', 'o'});
    BinaryReader reader(stream);
    stream.SetPosition(1);
    EXPECT_EQ(BinaryReaderExtensions::ReadUTF8NullTerminatedString(reader, 2), u"hi");
    EXPECT_EQ(stream.Position(), 1);

    // A failed read leaves the stream where the failure did.
    EXPECT_THROW_MSG(BinaryReaderExtensions::ReadUTF8NullTerminatedString(reader, 5), Platform::EndOfStreamException,
                     "Unable to read beyond the end of the stream.");
    // Reading from 5 consumes 'n' and 'o' and hits the end, so the position stays at the end, 7,
    // and is not restored.
    EXPECT_EQ(stream.Position(), 7);
}

TEST(ZeroTerminatedString, RejectsStreamThatCannotSeek) {
    // The offset form needs to seek back afterwards, so it refuses a stream that cannot seek
    // before reading anything, as reads == 0 shows. The plain form never seeks and still works on
    // that stream.
    ScriptedStream stream(Bytes{'a', 0}, /*canSeek=*/false);
    BinaryReader reader(stream);
    EXPECT_THROW_MSG(BinaryReaderExtensions::ReadUTF8NullTerminatedString(reader, 0), Platform::NotSupportedException,
                     "Stream does not support seeking");
    EXPECT_EQ(stream.reads, 0);
    EXPECT_EQ(BinaryReaderExtensions::ReadUTF8NullTerminatedString(reader), u"a");
}

TEST(RawStruct, ReadsValueImages) {
    Bytes bytes;
    Append(bytes, Ostrel::Vector3{1, 2, 3});
    Append(bytes, Ostrel::Quaternion{0.5f, -0.5f, 0.25f, 1});
    Append(bytes, Ostrel::Vector4{4, 5, 6, 7});
    // Served a few bytes at a time: the value still arrives whole.
    ScriptedStream stream(bytes, true, 5);
    BinaryReader reader(stream);
    // Each value is compared whole after being assembled from 5-byte pieces that do not line up
    // with its fields.
    EXPECT_EQ(BinaryReaderExtensions::ReadStruct<Ostrel::Vector3>(reader), (Ostrel::Vector3{1, 2, 3}));
    EXPECT_EQ(BinaryReaderExtensions::ReadStruct<Ostrel::Quaternion>(reader),
              (Ostrel::Quaternion{0.5f, -0.5f, 0.25f, 1}));
    EXPECT_EQ(BinaryReaderExtensions::ReadStruct<Ostrel::Vector4>(reader), (Ostrel::Vector4{4, 5, 6, 7}));
}

TEST(RawStruct, RejectsStructCutShort) {
    // Eleven bytes are fewer than a Vector3 takes. The bytes that were there are still consumed,
    // leaving the position at 11.
    MemoryStream stream(Bytes(11, 0));
    BinaryReader reader(stream);
    EXPECT_THROW_MSG(BinaryReaderExtensions::ReadStruct<Ostrel::Vector3>(reader), Platform::IOException, ShortRead);
    EXPECT_EQ(stream.Position(), 11);
}

TEST(RawStructArray, ReadsElementsInOrder) {
    Bytes bytes;
    // Three 4-byte values: 12 bytes, read in order, leave the position at 12.
    for (const std::int32_t value : {7, -1, 0x12345678}) Append(bytes, value);
    MemoryStream stream(bytes);
    BinaryReader reader(stream);
    EXPECT_EQ(BinaryReaderExtensions::ReadStructArray<std::int32_t>(reader, 3),
              (std::vector<std::int32_t>{7, -1, 0x12345678}));
    EXPECT_EQ(stream.Position(), 12);

    Bytes wide;
    // 64-bit elements keep both halves, so a set high half is not cut off.
    Append(wide, std::uint64_t{0xFFFFFFFF00000001ull});
    Append(wide, std::uint64_t{2});
    MemoryStream wideStream(wide);
    BinaryReader wideReader(wideStream);
    EXPECT_EQ(BinaryReaderExtensions::ReadStructArray<std::uint64_t>(wideReader, 2),
              (std::vector<std::uint64_t>{0xFFFFFFFF00000001ull, 2}));
}

TEST(RawStructArray, CountZeroReadsNothing) {
    // A count of zero returns at once: no Read call is made and the position stays at 0.
    ScriptedStream stream(Bytes{1, 2, 3, 4}, true);
    BinaryReader reader(stream);
    EXPECT_TRUE(BinaryReaderExtensions::ReadStructArray<std::uint32_t>(reader, 0).empty());
    EXPECT_EQ(stream.reads, 0);
    EXPECT_EQ(stream.Position(), 0);
}

TEST(RawStructArray, RejectsArrayCutShort) {
    // Three int32 need 12 bytes but only 8 are stored.
    MemoryStream stream(Bytes(8, 0xAB));
    BinaryReader reader(stream);
    EXPECT_THROW_MSG(BinaryReaderExtensions::ReadStructArray<std::int32_t>(reader, 3), Platform::IOException,
                     ShortRead);
    EXPECT_EQ(stream.Position(), 8);  // what was there is consumed

    // A huge claimed count over a few bytes fails the same way, seekable or not.
    for (const bool canSeek : {true, false}) {
        // 0x1FFFFFFF four-byte elements is 0x7FFFFFFC bytes, still a positive size. The stream
        // serves ten bytes three at a time, and the short read is reported only after all ten are
        // consumed.
        ScriptedStream small(Bytes(10, 1), canSeek, 3);
        BinaryReader smallReader(small);
        EXPECT_THROW_MSG(BinaryReaderExtensions::ReadStructArray<std::uint32_t>(smallReader, 0x1FFFFFFF),
                         Platform::IOException, ShortRead);
        EXPECT_EQ(small.Position(), 10);
    }

    // A stream positioned past its end holds nothing.
    MemoryStream beyond(Bytes(4, 0));
    // Position 100 lies past the 4 stored bytes, so there is nothing to read.
    beyond.SetPosition(100);
    BinaryReader beyondReader(beyond);
    EXPECT_THROW_MSG(BinaryReaderExtensions::ReadStructArray<std::int32_t>(beyondReader, 1), Platform::IOException,
                     ShortRead);
}

TEST(RawStructArray, RejectsNegativeByteSize) {
    const std::string overflow = "Arithmetic operation resulted in an overflow.";
    MemoryStream stream(Bytes(64, 0));
    BinaryReader reader(stream);
    // The byte size is count times element size in 32 bits. -1 gives -4, -(1<<29) gives -2^31,
    // INT32_MAX wraps to -4, and 1<<29 wraps to -2^31. Every one of these is negative and is
    // refused before any read.
    for (const std::int32_t count : {-1, -(1 << 29), std::numeric_limits<std::int32_t>::max(), 1 << 29}) {
        EXPECT_THROW_MSG(BinaryReaderExtensions::ReadStructArray<std::int32_t>(reader, count),
                         Platform::OverflowException, overflow);
    }
    // With 8-byte elements, both -(1<<28) and 1<<28 come out as -2^31.
    for (const std::int32_t count : {-(1 << 28), 1 << 28}) {
        EXPECT_THROW_MSG(BinaryReaderExtensions::ReadStructArray<std::uint64_t>(reader, count),
                         Platform::OverflowException, overflow);
    }
    EXPECT_EQ(stream.Position(), 0);

    // Products that wrap to a positive size are read as that size.
    EXPECT_TRUE(BinaryReaderExtensions::ReadStructArray<std::int32_t>(reader, std::numeric_limits<std::int32_t>::min())
                    .empty());
    EXPECT_EQ(BinaryReaderExtensions::ReadStructArray<std::int32_t>(reader, (1 << 30) + 2).size(), 2u);
    EXPECT_EQ(stream.Position(), 8);
}

TEST(RawStructArray, GrowsWhileReadingAStreamThatCannotSeek) {
    // More than one first chunk of an unknown-length stream, served unevenly.
    constexpr std::int32_t count = (3 << 20) / 8 + 5;
    Bytes bytes;
    // i times 0x100000001 puts i in both halves, so a misplaced or torn element shows up.
    for (std::int32_t i = 0; i < count; ++i) Append(bytes, std::uint64_t(i) * 0x100000001ull);
    ScriptedStream stream(bytes, /*canSeek=*/false, 70000);
    BinaryReader reader(stream);
    const auto values = BinaryReaderExtensions::ReadStructArray<std::uint64_t>(reader, count);
    ASSERT_EQ(values.size(), std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) ASSERT_EQ(values[i], std::uint64_t(i) * 0x100000001ull) << i;
}
