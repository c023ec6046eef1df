// Integer arithmetic and float-to-integer conversions as the file formats
// define them. Signed overflow and out-of-range float casts are undefined in
// C++, so every place that computes "in signed 32 bits" or converts a float
// goes through these.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Ostrel::Numerics {

// Two's-complement wrap-around, as 32-bit hardware arithmetic gives it.
constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
constexpr std::int64_t WrapAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t WrapMul(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// Truncates toward zero and saturates at the Int32 limits; NaN gives 0.
inline std::int32_t ToInt32Saturating(double value) {
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// 0 for values of 0 or less and NaN, 0xFFFFFFFF from 2^32 up, otherwise truncated.
inline std::uint32_t ToUInt32Saturating(double value) {
    if (std::isnan(value) || value <= 0.0) return 0;
    if (value >= 4294967296.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// The low 8 or 16 bits of the saturated Int32.
inline std::uint8_t ToUInt8Bits(double value) { return static_cast<std::uint8_t>(ToInt32Saturating(value)); }
inline std::uint16_t ToUInt16Bits(double value) { return static_cast<std::uint16_t>(ToInt32Saturating(value)); }

}  // namespace Ostrel::Numerics
