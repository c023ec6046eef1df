// Zero-terminated strings, raw structures and raw structure arrays read
// through a little-endian binary stream reader.
#pragma once

#include "platform/binary_io.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace Ostrel::IO {

struct BinaryReaderExtensions {
    // Bytes up to a 0 byte (consumed, not kept), one character per byte
    // (0x01..0xFF become U+0001..U+00FF; nothing is decoded as UTF-8). The end
    // of the stream first: EndOfStreamException.
    static std::u16string ReadUTF8NullTerminatedString(Platform::BinaryReader& reader);
    // The same at an absolute stream offset; the stream's position is put back
    // afterwards, but only when the read succeeds. A stream that cannot seek:
    // NotSupportedException "Stream does not support seeking".
    static std::u16string ReadUTF8NullTerminatedString(Platform::BinaryReader& reader, std::int64_t offset);

    // The raw image of T; fewer bytes left than T needs: IOException "I/O error
    // occurred." (the bytes that were there are consumed).
    template <typename T>
    static T ReadStruct(Platform::BinaryReader& reader) {
        static_assert(std::is_trivially_copyable_v<T>, "ReadStruct<T> takes raw value images");
        std::uint8_t raw[sizeof(T)];
        if (reader.Read(raw) < sizeof(T)) ThrowShortRead();
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

    // count raw images of T in stream order. 0 reads nothing; count times the
    // size of T is computed in wrapping signed 32-bit arithmetic and a negative
    // product fails with OverflowException before anything is read; otherwise
    // that many bytes are read (a product that wrapped to a positive number is
    // taken as it is) and whole elements returned; too few bytes: IOException.
    template <typename T>
    static std::vector<T> ReadStructArray(Platform::BinaryReader& reader, std::int32_t count) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>,
                      "ReadStructArray<T> takes raw value images");
        if (count == 0) return {};
        const std::int32_t byteCount = ArrayByteCount(count, static_cast<std::int32_t>(sizeof(T)));
        const std::size_t bytes = static_cast<std::size_t>(byteCount);
        // A count from a file is only a claim: allocate no more than the stream
        // can back. A seekable stream says so up front (one allocation, one
        // read); any other grows the array as the bytes arrive.
        std::size_t want = FirstChunk(reader, byteCount);
        std::vector<T> elements;
        std::size_t done = 0;
        while (done < bytes) {
            elements.resize((done + want + sizeof(T) - 1) / sizeof(T));
            const std::span<std::uint8_t> raw(reinterpret_cast<std::uint8_t*>(elements.data()) + done, want);
            const std::size_t got = reader.Read(raw);
            done += got;
            if (got < want) ThrowShortRead();
            want = std::min(bytes - done, done);
        }
        elements.resize(bytes / sizeof(T));
        return elements;
    }

private:
    [[noreturn]] static void ThrowShortRead();
    // count * size in wrapping signed 32 bits; negative: OverflowException.
    static std::int32_t ArrayByteCount(std::int32_t count, std::int32_t size);
    // How many bytes to read first: all of them when the stream can seek and
    // holds them; a bounded first chunk when it cannot seek. A seekable stream
    // that holds too few has what is left consumed, then fails as a short read.
    static std::size_t FirstChunk(Platform::BinaryReader& reader, std::int32_t byteCount);
};

}  // namespace Ostrel::IO
