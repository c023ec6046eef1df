// A little-endian value at a byte position of a view that the caller has
// already checked to hold it: loaded with memcpy, so no alignment or aliasing
// question arises. Checked, position-keeping reads are SpanReader's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace Ostrel::IO {

template <typename T>
    requires std::is_trivially_copyable_v<T>
T LoadLittleEndian(const std::uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <typename T>
    requires std::is_trivially_copyable_v<T>
T LoadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t at) {
    return LoadLittleEndian<T>(bytes.data() + at);
}

inline std::int32_t LoadInt32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return LoadLittleEndian<std::int32_t>(bytes, at);
}

}  // namespace Ostrel::IO
