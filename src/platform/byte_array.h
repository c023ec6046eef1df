// A byte array of fixed length that starts as zeros: a file's whole content,
// a table's body. The zeros come from memory the system hands out untouched,
// so a page that nothing writes costs no memory, however large the length
// that a file claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Platform {

class ByteArray {
public:
    using value_type = std::uint8_t;
    using iterator = std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    ByteArray() noexcept = default;
    // `size` zero bytes; std::bad_alloc when the system has no room.
    explicit ByteArray(std::size_t size);
    // A copy of the bytes.
    explicit ByteArray(std::span<const std::uint8_t> bytes);
    // `size` bytes for the caller to write: from the heap they hold whatever
    // was there (nothing is cleared), while a large array mapped from the
    // system starts as zeros all the same. Zeroed() tells which.
    static ByteArray ForOverwrite(std::size_t size);
    ~ByteArray();
    ByteArray(ByteArray&& other) noexcept;
    ByteArray& operator=(ByteArray&& other) noexcept;
    ByteArray(const ByteArray&) = delete;
    ByteArray& operator=(const ByteArray&) = delete;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Whether every byte nobody wrote reads as zero.
    bool Zeroed() const noexcept { return zeroed_; }
    std::uint8_t* data() noexcept { return data_; }
    const std::uint8_t* data() const noexcept { return data_; }
    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    std::uint8_t& operator[](std::size_t index) noexcept { return data_[index]; }
    const std::uint8_t& operator[](std::size_t index) const noexcept { return data_[index]; }

    operator std::span<const std::uint8_t>() const noexcept { return {data_, size_}; }
    std::span<std::uint8_t> Span() noexcept { return {data_, size_}; }

    friend bool operator==(const ByteArray& array, std::span<const std::uint8_t> bytes) noexcept;

private:
    // `size` bytes, cleared when asked (or when mapped, which clears them anyway).
    ByteArray(std::size_t size, bool clear);
    void Release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;  // straight from the system rather than the heap
    bool zeroed_ = true;
};

}  // namespace Platform
