// Zero-terminated strings and the checks behind the raw structure reads.
#include "io/binary_reader_extensions.h"

#include "numerics/conversions.h"
#include "platform/errors.h"

namespace Ostrel::IO {

namespace {

// The first read of an array from a stream that cannot tell its length.
constexpr std::size_t UnknownLengthChunk = 1 << 20;

}  // namespace

std::u16string BinaryReaderExtensions::ReadUTF8NullTerminatedString(Platform::BinaryReader& reader) {
    std::u16string text;
    text.reserve(256);
    for (;;) {
        const std::uint8_t byte = reader.ReadByte();
        if (byte == 0) return text;
        text.push_back(static_cast<char16_t>(byte));
    }
}

std::u16string BinaryReaderExtensions::ReadUTF8NullTerminatedString(Platform::BinaryReader& reader,
                                                                    std::int64_t offset) {
    Platform::Stream& stream = reader.BaseStream();
    if (!stream.CanSeek()) throw Platform::NotSupportedException("Stream does not support seeking");
    const std::int64_t saved = stream.Position();
    stream.SetPosition(offset);
    std::u16string text = ReadUTF8NullTerminatedString(reader);
    stream.SetPosition(saved);
    return text;
}

void BinaryReaderExtensions::ThrowShortRead() { throw Platform::IOException(); }

std::int32_t BinaryReaderExtensions::ArrayByteCount(std::int32_t count, std::int32_t size) {
    const std::int32_t bytes = Numerics::WrapMul(count, size);
    if (bytes < 0) throw Platform::OverflowException();
    return bytes;
}

std::size_t BinaryReaderExtensions::FirstChunk(Platform::BinaryReader& reader, std::int32_t byteCount) {
    const std::size_t bytes = static_cast<std::size_t>(byteCount);
    Platform::Stream& stream = reader.BaseStream();
    if (!stream.CanSeek()) return std::min(bytes, UnknownLengthChunk);
    const std::int64_t remaining = stream.Length() - stream.Position();
    if (remaining >= byteCount) return bytes;
    // Too short: consume what is there, as the full read would have, without
    // holding it all at once.
    std::uint8_t scratch[4096];
    std::int64_t left = remaining;
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof scratch));
        const std::size_t got = reader.Read(std::span(scratch, want));
        if (got == 0) break;
        left -= static_cast<std::int64_t>(got);
    }
    ThrowShortRead();
}

}  // namespace Ostrel::IO
