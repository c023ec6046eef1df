// Seeking and the failures of the byte-view reader.
#include "io/span_reader.h"

#include "numerics/conversions.h"
#include "platform/errors.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

namespace Ostrel::IO {

// Clamping the length keeps every later position and length inside signed 32 bits, so Read's and
// Seek's arithmetic never sees a larger view.
SpanReader::SpanReader(std::span<const std::uint8_t> bytes)
    : data_(bytes.data()),
      length_(static_cast<std::int32_t>(
          std::min<std::size_t>(bytes.size(), std::size_t(std::numeric_limits<std::int32_t>::max())))) {}

void SpanReader::ThrowOutsideView() { throw Platform::ArgumentOutOfRangeException(); }

void SpanReader::ThrowTooShort() { throw Platform::ArgumentOutOfRangeException::ForParameter("length"); }

// With length 10, End with offset 3 gives 7, while End with offset -1 gives 11:
// EndOfStreamException, yet position stays 11.
std::int64_t SpanReader::Seek(std::int32_t offset, SeekMode origin) {
    std::int32_t target = 0;
    switch (origin) {
        case SeekMode::Begin: target = offset; break;
        // The sum wraps instead of growing: position 1 plus offset INT32_MAX comes out negative
        // and fails as a seek before the start.
        case SeekMode::Current: target = Numerics::WrapAdd(position_, offset); break;
        case SeekMode::End: target = Numerics::WrapSub(length_, offset); break;
        default: throw Platform::NotImplementedException(std::to_string(static_cast<int>(origin)));
    }
    // Stored before the checks, so after a refused seek the next Read fails as outside the view
    // until a later Seek lands inside it.
    position_ = target;
    if (position_ > length_) throw Platform::EndOfStreamException("Attempted to seek past the end of the buffer.");
    if (position_ < 0) throw Platform::IOException("Attempted to seek before the start of the buffer.");
    return position_;
}

}  // namespace Ostrel::IO
