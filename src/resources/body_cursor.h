// Reads a mesh body's bytes front to back, under the rules the body has
// always been read with: a skip may go past the end of the content (the next
// value read then fails), but a position below 0 or of 2^31 or more is
// refused. Views the bytes; they must outlive the cursor.
#pragma once

#include "platform/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace Sorvane::Resources {

class BodyCursor {
public:
    explicit BodyCursor(std::span<const std::uint8_t> content) : content_(content) {}

    std::int64_t Position() const { return position_; }
    // Bytes from the position to the end; 0 past the end.
    std::int64_t Remaining() const {
        return std::max<std::int64_t>(static_cast<std::int64_t>(content_.size()) - position_, 0);
    }

    // Refused positions fail with the in-memory stream's errors.
    void MoveTo(std::int64_t position);
    // Moves by `count` bytes, backward when negative, in wrapping 64-bit arithmetic.
    void Skip(std::int64_t count);

    // A fixed-size value; fewer bytes left than it needs: the end-of-stream error.
    template <typename T>
    T Read() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(&value, Take(sizeof(T)).data(), sizeof(T));
        return value;
    }

    // `count` bytes of fixed-size values, read and dropped: all of them must
    // be there (the end-of-stream error otherwise).
    void SkipValues(std::int64_t count);
    // `count` bytes of fixed-size values in one view, with the same rule.
    std::span<const std::uint8_t> Take(std::size_t count);

    // Up to `count` bytes, read as bytes: the end of the content cuts them
    // short without failing. A negative count is refused.
    std::span<const std::uint8_t> ReadBytes(std::int32_t count);

    // `count` Int32 read as one raw block: 0 reads nothing; count x 4 is taken
    // in wrapping 32-bit arithmetic, a negative product is the overflow error;
    // fewer bytes left than the product: the short-read error.
    std::vector<std::int32_t> ReadInt32Block(std::int32_t count);

private:
    std::span<const std::uint8_t> content_;
    std::int64_t position_ = 0;
};

}  // namespace Sorvane::Resources
