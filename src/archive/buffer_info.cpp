// Decoding of one buffer record.
#include "archive/buffer_info.h"

#include "compression/lz4_codec.h"
#include "io/little_endian.h"
#include "platform/errors.h"

#include <string>

namespace Sorvane {
namespace {

using namespace BufferInfoFormat;

using Ostrel::IO::LoadInt32;

// A rest too short for its kind fails with the same length error before any byte past its end is
// loaded.
void Require(std::span<const std::uint8_t> record, std::size_t bytes) {
    if (record.size() < bytes) throw Platform::ArgumentOutOfRangeException::ForParameter("length");
}

}  // namespace

BufferRecord DecodeBufferRecord(std::span<const std::uint8_t> rest) {
    // The first 8 bytes hold the kind, the pack index and the offset, and every kind needs them.
    Require(rest, 8);
    BufferRecord record;
    // Example: byte 7 = 0x80 with bytes 3 to 6 zero gives -2^39 after the shift, and byte 3 = 1
    // alone gives 1.
    const auto head = Ostrel::IO::LoadLittleEndian<std::int64_t>(rest, OffsetWord);
    // The arithmetic shift keeps the 40-bit offset's sign.
    record.offset = head >> OffsetShift;
    record.packIndex = rest[PackIndex];
    const std::uint8_t kind = rest[Kind];
    switch (kind) {
        case StoredKind:
            // A stored record needs 12 bytes, and its one size fills both fields.
            Require(rest, DecompressedSize + 4);
            record.decompressedSize = LoadInt32(rest, DecompressedSize);
            record.compressedSize = record.decompressedSize;
            record.codec = &Ostrel::Compression::PassThroughCodec::Instance();
            break;
        case Lz4Kind:
            // An LZ4 record needs 16 bytes, because both sizes are stored.
            Require(rest, CompressedSize + 4);
            record.decompressedSize = LoadInt32(rest, DecompressedSize);
            record.compressedSize = LoadInt32(rest, CompressedSize);
            record.codec = &Ostrel::Compression::LZ4::LZ4Codec::Instance();
            break;
        default:
            // Any other kind is refused with its decimal value, so kind 0x11 gives the message
            // "17".
            throw Platform::NotImplementedException(std::to_string(kind));
    }
    // Only kinds 0x00 and 0x10 reach this line, and both have zero low bits, so the length is
    // always 16.
    record.length = static_cast<std::int32_t>(RecordLength(kind));
    return record;
}

}  // namespace Sorvane
