// The ".rmdtoc" layout: the header block's fields and the body's record sizes.
#pragma once

#include "io/little_endian.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Sorvane::TocFormat {

// The header is a fixed 4096-byte block; Read takes it as a fixed-extent span, so a shorter buffer
// has to be checked for length before it is converted.
inline constexpr std::size_t HeaderBlockSize = 4096;
// 1,048,576 + 1,000,000: the largest stored buffer of the table's own body.
inline constexpr std::uint32_t MaxStoredBodyBuffer = 0x1F4240;

// Each size ends where the record's last named field does: a directory's name length at 24 plus 4
// gives 28, a file's metadata size at 28 plus 4 gives 32, and a class's name length at 4 plus 4
// gives 8. A reference record is 16 bytes, though only its first 8 are named below.
inline constexpr std::size_t ReferenceRecordSize = 16;
inline constexpr std::size_t DirectoryRecordSize = 28;
inline constexpr std::size_t FileRecordSize = 32;
inline constexpr std::size_t ClassRecordSize = 8;

using Ostrel::IO::LoadInt32;

// Every field is a signed 32-bit little-endian value. Offsets, sizes and counts are returned as
// stored, without range checks, so negative or oversized values reach the caller.
struct TocHeader {
    std::int32_t tocBufferOffset;
    std::int32_t tocBufferSize;
    std::int32_t referenceOffset;
    std::int32_t referenceCount;
    std::int32_t directoryOffset;
    std::int32_t directoryCount;
    std::int32_t fileOffset;
    std::int32_t fileCount;
    std::int32_t stringOffset;
    std::int32_t stringSize;
    std::int32_t classOffset;
    std::int32_t classCount;
    std::int32_t metadataOffset;
    std::int32_t metadataSize;
    std::int32_t bufferListOffset;
    std::int32_t bufferListSize;

    // Reads bytes 8 through 63 in steps of four, then the buffer list at 80 and 84; bytes 0 to 7
    // and 64 to 79 are skipped.
    static TocHeader Read(std::span<const std::uint8_t, HeaderBlockSize> block) {
        TocHeader h;
        h.tocBufferOffset = LoadInt32(block, 8);
        h.tocBufferSize = LoadInt32(block, 12);
        h.referenceOffset = LoadInt32(block, 16);
        h.referenceCount = LoadInt32(block, 20);
        h.directoryOffset = LoadInt32(block, 24);
        h.directoryCount = LoadInt32(block, 28);
        h.fileOffset = LoadInt32(block, 32);
        h.fileCount = LoadInt32(block, 36);
        h.stringOffset = LoadInt32(block, 40);
        h.stringSize = LoadInt32(block, 44);
        h.classOffset = LoadInt32(block, 48);
        h.classCount = LoadInt32(block, 52);
        h.metadataOffset = LoadInt32(block, 56);
        h.metadataSize = LoadInt32(block, 60);
        h.bufferListOffset = LoadInt32(block, 80);
        h.bufferListSize = LoadInt32(block, 84);
        return h;
    }
};

// Field offsets inside the body's records.
namespace ReferenceField {
inline constexpr std::size_t NameOffset = 0;
inline constexpr std::size_t NameLength = 4;
}  // namespace ReferenceField
namespace DirectoryField {
// Bytes 0 to 3 of a directory record are not named here.
inline constexpr std::size_t FirstSubdirectory = 4;
inline constexpr std::size_t SubdirectoryCount = 8;
inline constexpr std::size_t FirstFile = 12;
inline constexpr std::size_t FileCount = 16;
inline constexpr std::size_t NameOffset = 20;
inline constexpr std::size_t NameLength = 24;
}  // namespace DirectoryField
namespace FileField {
// A file record gives its stored buffer's offset and size at 0 and 4; bytes 8 to 11 are not named
// here.
inline constexpr std::size_t BufferOffset = 0;
inline constexpr std::size_t BufferSize = 4;
inline constexpr std::size_t NameOffset = 12;
inline constexpr std::size_t NameLength = 16;
inline constexpr std::size_t Size = 20;
inline constexpr std::size_t MetadataOffset = 24;
inline constexpr std::size_t MetadataSize = 28;
}  // namespace FileField
namespace ClassField {
inline constexpr std::size_t NameOffset = 0;
inline constexpr std::size_t NameLength = 4;
}  // namespace ClassField

}  // namespace Sorvane::TocFormat
