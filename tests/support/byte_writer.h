// Little-endian value images for test bytes: appended to or patched into a
// byte buffer, or written one after the other with ByteWriter, so that the
// expected bytes of a file read like the format's own table.
#pragma once

#include "platform/stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Sorvane::Testing {

namespace LittleEndian {

// resize + memcpy rather than insert: GCC 12 misreads small inserts at -O2.
inline void AppendBytes(Platform::Bytes& bytes, std::span<const std::uint8_t> source) {
    if (source.empty()) return;
    const std::size_t at = bytes.size();
    bytes.resize(at + source.size());
    std::memcpy(bytes.data() + at, source.data(), source.size());
}

template <typename T>
void Append(Platform::Bytes& bytes, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    AppendBytes(bytes, std::span(reinterpret_cast<const std::uint8_t*>(&value), sizeof(T)));
}

// Overwrites sizeof(T) bytes at `at`, growing the bytes when needed.
template <typename T>
void Patch(Platform::Bytes& bytes, std::size_t at, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (bytes.size() < at + sizeof(T)) bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

}  // namespace LittleEndian

class ByteWriter {
public:
    template <typename T>
    ByteWriter& Le(T value) {
        LittleEndian::Append(bytes_, value);
        return *this;
    }
    ByteWriter& U8(std::uint8_t v) { return Le(v); }
    ByteWriter& U16(std::uint16_t v) { return Le(v); }
    ByteWriter& U32(std::uint32_t v) { return Le(v); }
    ByteWriter& I32(std::int32_t v) { return Le(v); }
    ByteWriter& F32(float v) { return Le(v); }
    ByteWriter& V2(float x, float y) { return F32(x).F32(y); }
    ByteWriter& V3(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    ByteWriter& V4(float x, float y, float z, float w) { return F32(x).F32(y).F32(z).F32(w); }
    // The bytes as they are, no terminator.
    ByteWriter& Raw(std::string_view bytes) {
        LittleEndian::AppendBytes(bytes_, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        return *this;
    }
    // The bytes and one zero byte.
    ByteWriter& Str(std::string_view bytes) { return Raw(bytes).U8(0); }
    ByteWriter& Zeros(std::size_t count) {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }

    const Platform::Bytes& Bytes() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }

private:
    Platform::Bytes bytes_;
};

}  // namespace Sorvane::Testing
