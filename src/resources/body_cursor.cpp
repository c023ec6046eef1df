// The position rules and failures of the mesh body cursor.
#include "resources/body_cursor.h"

#include "numerics/conversions.h"
#include "platform/stream.h"

namespace Sorvane::Resources {

void BodyCursor::MoveTo(std::int64_t position) {
    // The position is checked before it is stored, so a refused position throws and leaves the
    // cursor where it was.
    Platform::MemoryStream::CheckPosition(position);
    position_ = position;
}

// A sum that wraps below 0 is then refused by MoveTo, like any other negative position.
void BodyCursor::Skip(std::int64_t count) { MoveTo(Ostrel::Numerics::WrapAdd(position_, count)); }

std::span<const std::uint8_t> BodyCursor::Take(std::size_t count) {
    // Remaining is 0 past the end, so any nonzero count fails there; the cast keeps the comparison
    // against size_t unsigned.
    if (static_cast<std::uint64_t>(Remaining()) < count) throw Platform::EndOfStreamException();
    const std::span<const std::uint8_t> bytes = content_.subspan(static_cast<std::size_t>(position_), count);
    position_ += static_cast<std::int64_t>(count);
    return bytes;
}

void BodyCursor::SkipValues(std::int64_t count) {
    // A count of 0 or below does nothing, so this call never moves the cursor backward.
    if (count <= 0) return;
    if (Remaining() < count) throw Platform::EndOfStreamException();
    position_ += count;
}

std::span<const std::uint8_t> BodyCursor::ReadBytes(std::int32_t count) {
    if (count < 0) throw Platform::ArgumentOutOfRangeException::MustBeNonNegative("count", count);
    const auto length = static_cast<std::size_t>(std::min<std::int64_t>(count, Remaining()));
    // Returning here keeps a position at or past the end from ever being used as a subspan offset.
    if (length == 0) return {};
    const std::span<const std::uint8_t> bytes = content_.subspan(static_cast<std::size_t>(position_), length);
    position_ += static_cast<std::int64_t>(length);
    return bytes;
}

std::vector<std::int32_t> BodyCursor::ReadInt32Block(std::int32_t count) {
    if (count == 0) return {};
    // A count of 3 gives 12 bytes; a count of 0x20000000 gives 2^31, which wraps to a negative
    // product, and so does any negative count.
    const std::int32_t bytes = Ostrel::Numerics::WrapMul(count, std::int32_t{sizeof(std::int32_t)});
    if (bytes < 0) throw Platform::OverflowException();
    if (Remaining() < bytes) throw Platform::IOException();
    std::vector<std::int32_t> values(static_cast<std::size_t>(bytes) / sizeof(std::int32_t));
    if (!values.empty()) std::memcpy(values.data(), content_.data() + position_, static_cast<std::size_t>(bytes));
    position_ += bytes;
    return values;
}

}  // namespace Sorvane::Resources
