// The buffer record: where a buffer's stored bytes lie, how many bytes they
// yield and which codec turns the one into the other. Every stored byte of an
// archive, a table's own body as well as a file's content, is a list of them.
#pragma once

#include "compression/compression_codec.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Sorvane::BufferInfoFormat {

// Byte 0 is the kind: the codec in the high bits, the record's further 8-byte
// words in the low four. Byte 1 is the pack index; bytes 3 to 7 hold the
// signed 40-bit offset, so the first 8 bytes shifted right by 24 are it.
inline constexpr std::size_t Kind = 0;
inline constexpr std::size_t PackIndex = 1;
inline constexpr std::size_t OffsetWord = 0;
inline constexpr int OffsetShift = 24;
inline constexpr std::size_t DecompressedSize = 8;
inline constexpr std::size_t CompressedSize = 12;  // LZ4 records only

inline constexpr std::uint8_t StoredKind = 0x00;
inline constexpr std::uint8_t Lz4Kind = 0x10;

// 16 bytes and the further 8-byte words the kind's low four bits announce,
// whatever the kind: a list is walked by this length.
constexpr std::size_t RecordLength(std::uint8_t kind) { return 16 + 8 * std::size_t{kind & 0x0Fu}; }

}  // namespace Sorvane::BufferInfoFormat

namespace Sorvane {

struct BufferRecord {
    std::int32_t packIndex = 0;
    std::int64_t offset = 0;
    std::int32_t compressedSize = 0;
    std::int32_t decompressedSize = 0;
    const Ostrel::Compression::CompressionCodec* codec = nullptr;  // one of the shared instances
    std::int32_t length = 0;                                        // bytes of the record itself
};

// Decodes the record at the start of rest, which may run on to the end of its
// list. Sizes and offset are reported as stored, unchecked. Fails with
// argument out of range ("length") when rest is too short for the kind, and
// with not implemented (the kind in decimal) for a kind other than stored or LZ4.
BufferRecord DecodeBufferRecord(std::span<const std::uint8_t> rest);

}  // namespace Sorvane
