// Little-endian value images appended to or patched into test byte buffers.
#pragma once

#include "platform/stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Sorvane::Testing {

namespace LittleEndian {

template <typename T>
void Append(Platform::Bytes& bytes, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// Overwrites sizeof(T) bytes at `at`, growing the bytes when needed.
template <typename T>
void Patch(Platform::Bytes& bytes, std::size_t at, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (bytes.size() < at + sizeof(T)) bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

}  // namespace LittleEndian

}  // namespace Sorvane::Testing
