/*
 * BinaryReader takes each value's raw bytes straight from the stream, while BinaryWriter collects
 * writes in its 64 KiB buffer and passes them to the stream when the buffer is full, when a large
 * WriteBytes arrives, and in Finish. The destructor runs Finish for a writer that was not finished
 * and swallows its error.
 */
#include "binary_io.h"

#include "errors.h"
#include "text.h"

#include <bit>
#include <string>

namespace Platform {

// Values are copied byte for byte with no swapping, so their images are little-endian only on such
// a machine.
static_assert(std::endian::native == std::endian::little, "raw value images assume a little-endian machine");

std::uint8_t BinaryReader::ReadByte() {
    std::uint8_t value = 0;
    // A read of zero bytes means the stream has ended.
    if (stream_.Read(std::span(&value, 1)) == 0) throw EndOfStreamException();
    return value;
}

std::size_t BinaryReader::Read(std::span<std::uint8_t> destination) {
    std::size_t done = 0;
    while (done < destination.size()) {
        const std::size_t got = stream_.Read(destination.subspan(done));
        // The stream's end gives a short count rather than an error.
        if (got == 0) break;
        done += got;
    }
    return done;
}

BinaryWriter::BinaryWriter(Stream& stream, OnFinish onFinish) : stream_(stream), onFinish_(onFinish) {
    if (!stream.CanWrite()) throw ArgumentException("Stream was not writable.");
}

BinaryWriter::~BinaryWriter() {
    if (finished_) return;
    try {
        Finish();
    } catch (...) {
        // A destructor must not throw; a caller that wants the error calls Finish().
    }
}

void BinaryWriter::FlushBuffer() {
    if (used_ == 0) return;
    const std::size_t count = used_;
    // The count is cleared before the write, so a write that throws drops these bytes instead of
    // leaving them for Finish to send again.
    used_ = 0;
    stream_.Write(std::span<const std::uint8_t>(buffer_, count));
}

void BinaryWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;  // an empty vector's data() may be null
    // With Capacity 65536 and used_ 60000, 5536 bytes still fit; 5537 flush the buffer first.
    if (bytes.size() <= Capacity - used_) {
        std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
        return;
    }
    FlushBuffer();
    // After the flush, bytes smaller than the buffer start a new buffer; anything larger goes
    // straight to the stream without a copy.
    if (bytes.size() < Capacity) {
        std::memcpy(buffer_, bytes.data(), bytes.size());
        used_ = bytes.size();
    } else {
        stream_.Write(bytes);
    }
}

void BinaryWriter::WriteUtf8(std::u16string_view text) {
    const std::string bytes = Text::ToUtf8(text);
    WriteBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void BinaryWriter::WriteAscii(std::u16string_view text) {
    const std::string bytes = Text::ToAscii(text);
    WriteBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void BinaryWriter::Finish() {
    if (finished_) return;
    // Marked first, so a Finish that fails is not tried again by the destructor.
    finished_ = true;
    // The stream is released as chosen even when flushing fails.
    try {
        FlushBuffer();
        stream_.Flush();
    } catch (...) {
        if (onFinish_ == OnFinish::Close) stream_.Close();
        throw;
    }
    if (onFinish_ == OnFinish::Close) stream_.Close();
}

}  // namespace Platform
