// One buffer from its data file into its place in the output.
#include "archive/buffer_reading.h"

#include "platform/errors.h"

#include <algorithm>
#include <cstring>

namespace Sorvane {
namespace {

// The most any codec makes of `stored` bytes: a byte of an LZ4 block adds at
// most 255 to a run length, and a stored buffer yields itself. The margin
// keeps LZ4's end-of-block checks as far from the edge as a larger room would.
std::size_t Reach(std::uint32_t stored) { return std::size_t{stored} * 255 + 64; }

// The range [position, position + length) of output, the length taken as unsigned.
std::span<std::uint8_t> OutputRange(std::span<std::uint8_t> output, std::int64_t position, std::int32_t length) {
    const auto size = static_cast<std::uint64_t>(output.size());
    const auto start = static_cast<std::uint64_t>(position);
    const auto count = static_cast<std::uint64_t>(static_cast<std::uint32_t>(length));
    if (start > size || size - start < count) throw Platform::ArgumentOutOfRangeException();
    return output.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

}  // namespace

std::span<std::uint8_t> BufferReader::Scratch(Platform::Stream& stream, std::int64_t offset, std::size_t size) {
    if (size > capacity_) {
        // The stored size is the table's claim: allocate only what the file
        // can back. A short file fails exactly as the read would.
        const std::int64_t length = stream.Length();
        if (offset > length || static_cast<std::uint64_t>(length - offset) < size) {
            throw Platform::EndOfStreamException();
        }
        scratch_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        capacity_ = size;
    }
    return {scratch_.get(), size};
}

std::size_t BufferReader::ReadInto(Platform::Stream& stream, const BufferRecord& buffer, std::span<std::uint8_t> output,
                            std::int64_t outputPosition, std::uint32_t maxStored) {
    stream.SetPosition(buffer.offset);
    const auto stored = static_cast<std::uint32_t>(buffer.compressedSize);
    if (stored > maxStored) throw Platform::ArgumentOutOfRangeException();

    // A stored buffer whose range fits is read straight into place: the copy
    // through scratch would give the same bytes and the same errors.
    const bool passThrough = buffer.codec == &Ostrel::Compression::PassThroughCodec::Instance();
    if (passThrough && buffer.decompressedSize == buffer.compressedSize && outputPosition >= 0 &&
        static_cast<std::uint64_t>(outputPosition) <= output.size() &&
        output.size() - static_cast<std::uint64_t>(outputPosition) >= stored) {
        stream.ReadExactly(output.subspan(static_cast<std::size_t>(outputPosition), stored));
        return static_cast<std::size_t>(outputPosition) + stored;
    }

    const std::span<std::uint8_t> source = Scratch(stream, buffer.offset, stored);
    stream.ReadExactly(source);
    const std::span<std::uint8_t> range = OutputRange(output, outputPosition, buffer.decompressedSize);
    // A record may claim far more than its stored bytes can yield; the rest
    // of its range is already zero, so the codec gets only the room it can
    // fill, and a small hostile record costs no more memory than it reaches.
    const std::span<std::uint8_t> destination = range.first(std::min(range.size(), Reach(stored)));
    const std::int32_t written = buffer.codec->Decompress(source, destination);
    // liblz4 may use the destination past its output as scratch space; what
    // a buffer does not yield must read as zero.
    const std::size_t kept = written > 0 ? static_cast<std::size_t>(written) : 0;
    if (kept < destination.size()) std::memset(destination.data() + kept, 0, destination.size() - kept);
    return static_cast<std::size_t>(destination.data() - output.data()) + destination.size();
}

}  // namespace Sorvane
