// Expected file bytes for the writer tests, spelled out field by field in
// little-endian order, so a test reads like the format's own table.
#pragma once

#include "numerics/vectors.h"
#include "platform/stream.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace Sorvane::Testing {

class ByteBuilder {
public:
    template <typename T>
    ByteBuilder& Le(T value) {
        std::uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        Append(raw, sizeof(T));
        return *this;
    }
    ByteBuilder& U8(std::uint8_t v) { return Le(v); }
    ByteBuilder& U16(std::uint16_t v) { return Le(v); }
    ByteBuilder& U32(std::uint32_t v) { return Le(v); }
    ByteBuilder& I32(std::int32_t v) { return Le(v); }
    ByteBuilder& F32(float v) { return Le(v); }
    ByteBuilder& V2(float x, float y) { return F32(x).F32(y); }
    ByteBuilder& V3(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    ByteBuilder& V4(float x, float y, float z, float w) { return F32(x).F32(y).F32(z).F32(w); }
    // The bytes as they are, no terminator.
    ByteBuilder& Raw(std::string_view bytes) {
        Append(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return *this;
    }
    // The bytes and one zero byte.
    ByteBuilder& Str(std::string_view bytes) { return Raw(bytes).U8(0); }
    ByteBuilder& Zeros(std::size_t count) {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }

    const Platform::Bytes& Bytes() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }

private:
    // resize + memcpy rather than insert: GCC 12 misreads small inserts at -O2.
    void Append(const std::uint8_t* data, std::size_t count) {
        if (count == 0) return;
        const std::size_t at = bytes_.size();
        bytes_.resize(at + count);
        std::memcpy(bytes_.data() + at, data, count);
    }

    Platform::Bytes bytes_;
};

}  // namespace Sorvane::Testing
