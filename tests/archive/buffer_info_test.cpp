// Decoding of buffer records.
#include "archive/pack2_file_system.h"
#include "compression/lz4_codec.h"
#include "support/archive_builder.h"
#include "archive_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Sorvane::Testing {
namespace {

using Ostrel::Compression::CompressionCodec;
using Ostrel::Compression::PassThroughCodec;
using Ostrel::Compression::LZ4::LZ4Codec;

// Every field starts at a sentinel (-1 or null), so a field the decoder never writes shows up as
// that sentinel rather than as a plausible value.
struct Decoded {
    std::int32_t packIndex = -1;
    std::int64_t offset = -1;
    std::int32_t compressedSize = -1;
    std::int32_t decompressedSize = -1;
    const CompressionCodec* codec = nullptr;
    std::int32_t length = -1;
};

// Fills every field through the decoder's out parameters; length is its return value, which these
// tests expect to be 16 for both supported kinds.
Decoded Decode(std::span<const std::uint8_t> record) {
    Decoded d;
    d.length = Pack2FileSystem::UnpackBufferInfo(record, d.packIndex, d.offset, d.compressedSize, d.decompressedSize,
                                                 d.codec);
    return d;
}

TEST(UnpackBufferInfoTest, DecodesStoredRecord) {
    // Kind 0x00 in byte 0, pack index 2 in byte 1, a 5-byte little-endian offset from byte 3 (0x10
    // at byte 4 gives 0x1000 = 4096) and one size of 64 from byte 8; a stored record reports that
    // size as both compressed and decompressed.
    const Platform::Bytes record = {0x00, 0x02, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
                                    0x40, 0x00, 0x00, 0x00, 0xDE, 0xAD, 0xBE, 0xEF};
    const Decoded d = Decode(record);
    EXPECT_EQ(d.packIndex, 2);
    EXPECT_EQ(d.offset, 4096);
    EXPECT_EQ(d.compressedSize, 64);
    EXPECT_EQ(d.decompressedSize, 64);
    EXPECT_EQ(d.codec, &PassThroughCodec::Instance());
    EXPECT_EQ(d.length, 16);

    // Byte 2 lies between the pack index and the offset, so changing it must leave the decoded
    // fields as they were.
    Platform::Bytes other = record;
    other[2] = 0x7F;  // not part of any field
    const Decoded e = Decode(other);
    EXPECT_EQ(e.offset, d.offset);
    EXPECT_EQ(e.packIndex, d.packIndex);
}

// Sizes come back exactly as stored, negative ones included, so any range check on them is left to
// the caller.
TEST(UnpackBufferInfoTest, DecodesLz4RecordAndReportsSizesAsStored) {
    const Decoded d = Decode(EncodeBufferRecord(0x10, 255, 77, -5, -9));
    EXPECT_EQ(d.packIndex, 255);
    EXPECT_EQ(d.offset, 77);
    EXPECT_EQ(d.decompressedSize, -5);
    EXPECT_EQ(d.compressedSize, -9);
    EXPECT_EQ(d.codec, &LZ4Codec::Instance());
    EXPECT_EQ(d.length, 16);
    // A stored record carries one size, here the fourth argument, which is reported as the
    // compressed size as well.
    EXPECT_EQ(Decode(EncodeBufferRecord(0x00, 0, 0, -3)).compressedSize, -3);
}

// Bytes 3 to 7 hold the offset in two's complement: a top byte of 0x7F gives 2^39 - 1 =
// 549755813887, and 0x80 gives -2^39.
TEST(UnpackBufferInfoTest, OffsetIsSigned40Bits) {
    Platform::Bytes record = EncodeBufferRecord(0x00, 0, 0, 1);
    const std::uint8_t largest[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    std::copy(std::begin(largest), std::end(largest), record.begin() + 3);
    EXPECT_EQ(Decode(record).offset, (std::int64_t{1} << 39) - 1);
    const std::uint8_t smallest[] = {0x00, 0x00, 0x00, 0x00, 0x80};
    std::copy(std::begin(smallest), std::end(smallest), record.begin() + 3);
    EXPECT_EQ(Decode(record).offset, -(std::int64_t{1} << 39));
}

// Only 0x00 and 0x10 decode; 0x11 fails too, so the whole kind byte is compared. The message is
// the kind in decimal, e.g. 0x20 gives "32".
TEST(UnpackBufferInfoTest, RejectsUnsupportedKinds) {
    for (const int kind : {0x01, 0x20, 0x30, 0x11, 0xFF}) {
        const Platform::Bytes record = EncodeBufferRecord(static_cast<std::uint8_t>(kind), 0, 0, 8, 8);
        EXPECT_EQ(ThrownBy([&] { Decode(record); }), (Thrown{"System.NotImplementedException", std::to_string(kind)}));
    }
}

// Each cut gets its own allocation so AddressSanitizer sees its end.
TEST(UnpackBufferInfoTest, RejectsRecordCutShortAtEveryLength) {
    struct Case {
        std::uint8_t kind;
        std::size_t shortest;  // the shortest view that decodes
    };
    // A stored record decodes from 12 bytes, but LZ4 needs all 16 for its second size; even a
    // 12-byte stored view still reports a length of 16.
    for (const Case c : {Case{0x00, 12}, Case{0x10, 16}}) {
        const Platform::Bytes full = EncodeBufferRecord(c.kind, 1, 4096, 32, 16);
        for (std::size_t length = 0; length <= full.size(); ++length) {
            const auto cut = std::make_unique<std::uint8_t[]>(length);
            std::copy_n(full.begin(), length, cut.get());
            const std::span<const std::uint8_t> view(cut.get(), length);
            if (length >= c.shortest) {
                const Decoded d = Decode(view);
                EXPECT_EQ(d.length, 16);
                EXPECT_EQ(d.decompressedSize, 32);
            } else {
                EXPECT_EQ(ThrownBy([&] { Decode(view); }), ArgumentOutOfRange(OutOfRangeLength))
                    << "kind " << int{c.kind} << ", length " << length;
            }
        }
    }
}

}  // namespace
}  // namespace Sorvane::Testing
