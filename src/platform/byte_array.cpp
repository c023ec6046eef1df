// Zeroed memory on demand: large arrays are mapped straight from the system,
// whose fresh pages are zero until written; small ones come from the heap.
#include "byte_array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace Platform {
namespace {

// The heap may hand back memory it has used before, which calloc must then
// clear page by page (the program keeps freed memory for reuse). From this
// size on, a fresh mapping costs no more than that clearing would, and pages
// that are never written cost nothing.
constexpr std::size_t MappedFrom = std::size_t{64} << 20;

std::uint8_t* Map(std::size_t size) {
#ifdef _WIN32
    void* memory = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    return static_cast<std::uint8_t*>(memory);
#else
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(memory);
#endif
}

void Unmap(std::uint8_t* memory, [[maybe_unused]] std::size_t size) {
#ifdef _WIN32
    VirtualFree(memory, 0, MEM_RELEASE);
#else
    munmap(memory, size);
#endif
}

}  // namespace

ByteArray::ByteArray(std::size_t size, bool clear) : size_(size) {
    if (size == 0) return;
    mapped_ = size >= MappedFrom;
    zeroed_ = mapped_ || clear;
    if (mapped_) {
        data_ = Map(size);
    } else {
        data_ = static_cast<std::uint8_t*>(clear ? std::calloc(size, 1) : std::malloc(size));
    }
    if (data_ == nullptr) throw std::bad_alloc();
}

ByteArray::ByteArray(std::size_t size) : ByteArray(size, true) {}

ByteArray ByteArray::ForOverwrite(std::size_t size) { return ByteArray(size, false); }

// Every byte is written, so none needs clearing first.
ByteArray::ByteArray(std::span<const std::uint8_t> bytes) : ByteArray(bytes.size(), false) {
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    zeroed_ = true;
}

ByteArray::~ByteArray() { Release(); }

ByteArray::ByteArray(ByteArray&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      zeroed_(std::exchange(other.zeroed_, true)) {}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
        zeroed_ = std::exchange(other.zeroed_, true);
    }
    return *this;
}

void ByteArray::Release() noexcept {
    if (data_ == nullptr) return;
    if (mapped_) {
        Unmap(data_, size_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
}

bool operator==(const ByteArray& array, std::span<const std::uint8_t> bytes) noexcept {
    return array.size() == bytes.size() && std::equal(array.begin(), array.end(), bytes.begin());
}

}  // namespace Platform
