// Little-endian value reads and writes over a byte stream.
#pragma once

#include "stream.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <bit>
#include <string>

namespace Platform {

// Reads little-endian values. Closing the reader closes the stream.
class BinaryReader {
public:
    explicit BinaryReader(Stream& stream) : stream_(stream) {}
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;

    Stream& BaseStream() const { return stream_; }

    std::uint8_t ReadByte();
    std::int16_t ReadInt16() { return ReadValue<std::int16_t>(); }
    std::uint16_t ReadUInt16() { return ReadValue<std::uint16_t>(); }
    std::int32_t ReadInt32() { return ReadValue<std::int32_t>(); }
    std::uint32_t ReadUInt32() { return ReadValue<std::uint32_t>(); }
    std::int64_t ReadInt64() { return ReadValue<std::int64_t>(); }
    std::uint64_t ReadUInt64() { return ReadValue<std::uint64_t>(); }
    float ReadSingle() { return ReadValue<float>(); }
    // Reads up to destination.size() bytes, as many as the stream still has.
    std::size_t Read(std::span<std::uint8_t> destination);

    void Close() { stream_.Close(); }

    // A fixed-size value; the end of the stream before all its bytes have
    // arrived fails with the end-of-stream error.
    template <typename T>
    T ReadValue() {
        static_assert(std::is_trivially_copyable_v<T>);
        std::uint8_t raw[sizeof(T)];
        stream_.ReadExactly(raw);
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

private:
    Stream& stream_;
};

// Writes little-endian values through a buffer, so that a file costs a
// handful of writes to the stream. Finish() flushes the buffer and the stream
// and then leaves the stream open or closes it, as chosen at construction;
// the destructor finishes a writer that was not finished.
class BinaryWriter {
public:
    enum class OnFinish { LeaveOpen, Close };

    // Refuses a stream that cannot be written: "Stream was not writable.".
    BinaryWriter(Stream& stream, OnFinish onFinish);
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;
    ~BinaryWriter();

    void Write(std::uint8_t value) { WriteValue(value); }
    void Write(std::int8_t value) { WriteValue(value); }
    void Write(std::int16_t value) { WriteValue(value); }
    void Write(std::uint16_t value) { WriteValue(value); }
    void Write(std::int32_t value) { WriteValue(value); }
    void Write(std::uint32_t value) { WriteValue(value); }
    void Write(std::int64_t value) { WriteValue(value); }
    void Write(std::uint64_t value) { WriteValue(value); }
    void Write(float value) { WriteValue(value); }
    void Write(double value) { WriteValue(value); }
    void WriteBytes(std::span<const std::uint8_t> bytes);
    // The text's UTF-8 bytes, without length prefix or terminator.
    void WriteUtf8(std::u16string_view text);
    // The text's ASCII bytes ('?' for anything else), without prefix or terminator.
    void WriteAscii(std::u16string_view text);

    template <typename T>
    void WriteValue(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (sizeof(T) > Capacity - used_) FlushBuffer();
        std::memcpy(buffer_ + used_, &value, sizeof(T));
        used_ += sizeof(T);
    }

    // Flushes, then leaves open or closes the stream. Called once; later calls do nothing.
    void Finish();

private:
    static constexpr std::size_t Capacity = 64 * 1024;
    void FlushBuffer();

    Stream& stream_;
    OnFinish onFinish_;
    bool finished_ = false;
    std::size_t used_ = 0;
    std::uint8_t buffer_[Capacity];
};

}  // namespace Platform
