// Decoding of one buffer record: where a buffer's stored bytes lie, how many
// bytes they yield and which codec turns the one into the other.
#include "archive/pack2_file_system.h"
#include "compression/lz4_codec.h"
#include "platform/errors.h"

#include <cstring>
#include <string>

namespace Sorvane {
namespace {

constexpr std::uint8_t StoredKind = 0x00;
constexpr std::uint8_t Lz4Kind = 0x10;

std::int32_t LoadInt32(const std::uint8_t* at) {
    std::int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

std::int32_t Pack2FileSystem::UnpackBufferInfo(std::span<const std::uint8_t> record, std::int32_t& packIndex,
                                               std::int64_t& offset, std::int32_t& compressedSize,
                                               std::int32_t& decompressedSize,
                                               const Ostrel::Compression::CompressionCodec*& codec) {
    if (record.size() < 8) throw Platform::ArgumentOutOfRangeException::ForParameter("length");
    std::int64_t head;
    std::memcpy(&head, record.data(), sizeof head);
    // Bytes 3 to 7 hold a signed 40-bit offset; the arithmetic shift keeps its sign.
    offset = head >> 24;
    packIndex = record[1];
    const std::uint8_t kind = record[0];
    switch (kind) {
        case StoredKind:
            if (record.size() < 12) throw Platform::ArgumentOutOfRangeException::ForParameter("length");
            decompressedSize = LoadInt32(record.data() + 8);
            compressedSize = decompressedSize;
            codec = &Ostrel::Compression::PassThroughCodec::Instance();
            break;
        case Lz4Kind:
            if (record.size() < 16) throw Platform::ArgumentOutOfRangeException::ForParameter("length");
            decompressedSize = LoadInt32(record.data() + 8);
            compressedSize = LoadInt32(record.data() + 12);
            codec = &Ostrel::Compression::LZ4::LZ4Codec::Instance();
            break;
        default:
            throw Platform::NotImplementedException(std::to_string(kind));
    }
    return 16 + 8 * (kind & 0x0F);
}

}  // namespace Sorvane
