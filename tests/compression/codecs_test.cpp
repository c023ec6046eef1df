// Stored and LZ4 codecs, and the codec error's message.
#include "compression/compression_codec.h"
#include "compression/compression_exception.h"
#include "compression/lz4_codec.h"
#include "support/expect_throw.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using Ostrel::Compression::CompressionException;
using Ostrel::Compression::PassThroughCodec;
using Ostrel::Compression::LZ4::LZ4Codec;
using Bytes = std::vector<std::uint8_t>;

// Byte i is (i * 7) % 13, so values run 0 to 12 and repeat every 13 bytes (i = 0..3 gives 0, 7, 1,
// 8). The repetition gives LZ4 matches to find, so the blocks are really compressed rather than
// stored as literals.
Bytes Pattern(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7) % 13);
    return bytes;
}

Bytes CompressLz4(const Bytes& content) {
    // LZ4_compressBound gives the worst-case output size for this input length, so the default
    // compressor can never run out of room.
    Bytes block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(content.size()))));
    const int written = LZ4_compress_default(reinterpret_cast<const char*>(content.data()),
                                             reinterpret_cast<char*>(block.data()), static_cast<int>(content.size()),
                                             static_cast<int>(block.size()));
    // Shrinks the buffer to the bytes actually written, so the span handed to a codec is exactly
    // one compressed block with no trailing bytes.
    block.resize(static_cast<std::size_t>(written));
    return block;
}

// The pass-through codec copies the source into the front of the destination and returns the
// source length.
TEST(PassThroughCodecTest, CopiesIntoDestinationOfEqualOrGreaterLength) {
    const Bytes source = Pattern(10);
    // Checks both an exact fit and a destination with four spare bytes.
    for (const std::size_t destinationLength : {std::size_t{10}, std::size_t{14}}) {
        Bytes destination(destinationLength, 0xEE);
        EXPECT_EQ(PassThroughCodec::Instance().Decompress(source, destination), 10);
        EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 10), source);
        // The 0xEE fill shows that no byte past the copied length is touched.
        for (std::size_t i = 10; i < destinationLength; ++i) EXPECT_EQ(destination[i], 0xEE) << i;
    }
}

TEST(PassThroughCodecTest, EmptySourceCopiesNothing) {
    Bytes destination(3, 0xEE);
    // An empty source returns 0 and leaves the destination as it was, and this holds even when the
    // destination is empty too.
    EXPECT_EQ(PassThroughCodec::Instance().Decompress({}, destination), 0);
    EXPECT_EQ(destination, Bytes(3, 0xEE));
    EXPECT_EQ(PassThroughCodec::Instance().Decompress({}, {}), 0);
}

TEST(PassThroughCodecTest, RejectsDestinationOneByteShort) {
    const Bytes source = Pattern(8);
    Bytes destination(7, 0xEE);
    // Eight bytes into seven must throw rather than truncate.
    EXPECT_THROW_MSG(PassThroughCodec::Instance().Decompress(source, destination), CompressionException,
                     "Destination buffer is not large enough to store the source data.");
    // The destination still holds only 0xEE, so the size check happens before any byte is copied.
    EXPECT_EQ(destination, Bytes(7, 0xEE));
}

TEST(LZ4CodecTest, DecodesBlockFillingTheDestination) {
    const Bytes content = Pattern(5000);
    const Bytes block = CompressLz4(content);
    Bytes destination(content.size());
    // The return value is the decoded length, here equal to the destination size.
    EXPECT_EQ(LZ4Codec::Instance().Decompress(block, destination), 5000);
    EXPECT_EQ(destination, content);
}

TEST(LZ4CodecTest, ShorterOutputThanDestinationReturnsItsLength) {
    const Bytes content = Pattern(300);
    const Bytes block = CompressLz4(content);
    Bytes destination(400, 0xEE);
    // With 100 spare bytes the result is still 300, the decoded size, not the destination length.
    EXPECT_EQ(LZ4Codec::Instance().Decompress(block, destination), 300);
    // liblz4 may use the destination past its output as scratch, so only the
    // decoded prefix is defined here; the archive reader clears the rest.
    EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 300), content);
}

// Each case is first run through liblz4 directly. Its result, which must be zero or negative, is
// then expected verbatim in the exception text, so the codec must report the library's own code
// and must throw on a zero result as well as a negative one.
TEST(LZ4CodecTest, RejectsEmptyOrUndecodableInput) {
    const Bytes block = CompressLz4(Pattern(64));
    Bytes destination(64);
    Bytes tooSmall(63);
    const Bytes garbage = {0xF0, 0xFF, 0xFF, 0xFF};
    const Bytes emptyBlock = CompressLz4({});  // a single token that yields nothing
    struct Case {
        const char* name;
        std::span<const std::uint8_t> source;
        std::span<std::uint8_t> destination;
    };
    const Case cases[] = {
        {"empty source", {}, destination},
        {"empty destination", block, {}},
        {"empty block into empty destination", emptyBlock, {}},
        {"destination too small", block, tooSmall},
        {"malformed block", garbage, destination},
    };
    for (const Case& c : cases) {
        // Uses the same call and the same sizes as the codec, so the code it returns is the one
        // the codec should report.
        const int result = LZ4_decompress_safe(reinterpret_cast<const char*>(c.source.data()),
                                               reinterpret_cast<char*>(c.destination.data()),
                                               static_cast<int>(c.source.size()),
                                               static_cast<int>(c.destination.size()));
        // ASSERT rather than EXPECT: if liblz4 accepted a case, the expected message built from
        // its result would make no sense.
        ASSERT_LE(result, 0) << c.name;
        EXPECT_THROW_MSG(
            LZ4Codec::Instance().Decompress(c.source, c.destination), CompressionException,
            "Failed to decompress data. (Operation: decompression, Details: " + std::to_string(result) + ")")
            << c.name;
    }
}

// A failed decode on the shared Instance must leave nothing behind that spoils the next call.
TEST(LZ4CodecTest, UsableAgainAfterFailure) {
    const Bytes content = Pattern(100);
    const Bytes block = CompressLz4(content);
    Bytes small(10);
    EXPECT_THROW(LZ4Codec::Instance().Decompress(block, small), CompressionException);
    Bytes destination(100);
    EXPECT_EQ(LZ4Codec::Instance().Decompress(block, destination), 100);
    EXPECT_EQ(destination, content);
}

// LZ4Interop takes explicit sizes next to its spans. A source size one byte past the block, or a
// destination size of 33 for 32 bytes, must throw ArgumentOutOfRangeException. Only sizes that fit
// both views decode, and they return 32.
TEST(LZ4InteropTest, RefusesSizesBeyondTheirViews) {
    const Bytes block = CompressLz4(Pattern(32));
    Bytes destination(32);
    EXPECT_THROW(Ostrel::Compression::LZ4::LZ4Interop::Decompress(block, destination,
                                                                   static_cast<std::int32_t>(block.size() + 1), 32),
                 Platform::ArgumentOutOfRangeException);
    EXPECT_THROW(Ostrel::Compression::LZ4::LZ4Interop::Decompress(
                     block, destination, static_cast<std::int32_t>(block.size()), 33),
                 Platform::ArgumentOutOfRangeException);
    EXPECT_EQ(Ostrel::Compression::LZ4::LZ4Interop::Decompress(block, destination,
                                                                static_cast<std::int32_t>(block.size()), 32),
              32);
}

// The message is the base text, a space, then "(Operation: X, Details: Y)". A missing operation or
// missing details leaves an empty slot in that suffix.
TEST(CompressionExceptionTest, ComposesOperationAndDetails) {
    struct Case {
        std::optional<std::string> operation;
        std::optional<std::string> details;
        const char* expected;
    };
    const Case cases[] = {
        {"decompression", "-7", "Failed. (Operation: decompression, Details: -7)"},
        {std::nullopt, "-7", "Failed. (Operation: , Details: -7)"},
        {"decompression", std::nullopt, "Failed. (Operation: decompression, Details: )"},
    };
    for (const Case& c : cases) {
        const CompressionException error("Failed.", c.operation, c.details);
        EXPECT_EQ(error.Message(), c.expected);
    }
    // A null base message leaves empty text before the suffix, hence the leading space.
    EXPECT_EQ(CompressionException(std::nullopt, "op", "d").Message(), " (Operation: op, Details: d)");
    // With neither operation nor details given, the suffix is left out entirely.
    EXPECT_EQ(CompressionException("Plain.").Message(), "Plain.");
    // TypeName gives the dotted, fully qualified name.
    EXPECT_EQ(CompressionException("Plain.").TypeName(), "Ostrel.Compression.CompressionException");
}

}  // namespace
