// Reads fixed-size little-endian values out of a byte view at a moving position.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace Ostrel::IO {

enum class SeekMode : int { Begin = 0, Current = 1, End = 2 };

// Does not own the bytes: it must not outlive them. Neither allocates nor copies.
class SpanReader {
public:
    // A view longer than the largest signed 32-bit length is seen only up to it.
    explicit SpanReader(std::span<const std::uint8_t> bytes);

    std::int32_t Position() const { return position_; }
    std::int32_t Length() const { return length_; }

    // The raw image of T at Position, which then moves past it. Position outside
    // the view: ArgumentOutOfRangeException (plain message); fewer bytes left
    // than T needs: the same for parameter "length". A failed read moves nothing.
    template <typename T>
    T Read() {
        static_assert(std::is_trivially_copyable_v<T>, "Read<T> takes raw value images");
        constexpr std::int64_t size = sizeof(T);
        if (position_ < 0 || position_ > length_) ThrowOutsideView();
        if (std::int64_t(length_) - position_ < size) ThrowTooShort();
        T value;
        std::memcpy(&value, data_ + position_, sizeof(T));
        position_ += static_cast<std::int32_t>(size);
        return value;
    }

    // Begin: offset; Current: Position + offset; End: length - offset (a
    // positive offset counts back), all in wrapping signed 32-bit arithmetic.
    // The new position is kept even when it is then refused: past the length
    // (EndOfStreamException) or below 0 (IOException). An unknown origin fails
    // with NotImplementedException naming its number and moves nothing.
    std::int64_t Seek(std::int32_t offset, SeekMode origin);

private:
    [[noreturn]] static void ThrowOutsideView();
    [[noreturn]] static void ThrowTooShort();

    const std::uint8_t* data_;
    std::int32_t length_;
    std::int32_t position_ = 0;
};

}  // namespace Ostrel::IO
