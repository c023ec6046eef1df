// LZ4 block decoding through liblz4.
#include "compression/lz4_codec.h"

#include "compression/compression_exception.h"
#include "platform/errors.h"

#include <lz4.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace Ostrel::Compression::LZ4 {
namespace {

// This is the longest view whose length fits the signed 32-bit sizes the library takes.
constexpr std::size_t MaxViewLength = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

}  // namespace

std::int32_t LZ4Interop::Decompress(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                                    std::int32_t compressedSize, std::int32_t maxDecompressedSize) {
    // Negative sizes go through: the library refuses them with its own result.
    if (compressedSize > 0 && static_cast<std::size_t>(compressedSize) > source.size()) {
        throw Platform::ArgumentOutOfRangeException::ForParameter("compressedSize");
    }
    // The output gets the same check: a positive limit past the destination would let the library
    // write beyond it.
    if (maxDecompressedSize > 0 && static_cast<std::size_t>(maxDecompressedSize) > destination.size()) {
        throw Platform::ArgumentOutOfRangeException::ForParameter("maxDecompressedSize");
    }
    return LZ4_decompress_safe(reinterpret_cast<const char*>(source.data()),
                               reinterpret_cast<char*>(destination.data()), compressedSize, maxDecompressedSize);
}

// A function-local static is built once on the first call and shared by every caller.
const LZ4Codec& LZ4Codec::Instance() {
    static const LZ4Codec instance;
    return instance;
}

std::int32_t LZ4Codec::Decompress(std::span<const std::uint8_t> source,
                                  std::span<std::uint8_t> destination) const {
    // The lengths are checked before narrowing, so the casts below never wrap a view of 2^31 bytes
    // or more to a negative size.
    if (source.size() > MaxViewLength) throw Platform::ArgumentOutOfRangeException::ForParameter("source");
    if (destination.size() > MaxViewLength) {
        throw Platform::ArgumentOutOfRangeException::ForParameter("destination");
    }
    // Whole view lengths always pass the Interop checks; a longer destination is allowed, and the
    // result is the number of bytes actually written.
    const std::int32_t result = LZ4Interop::Decompress(source, destination, static_cast<std::int32_t>(source.size()),
                                                       static_cast<std::int32_t>(destination.size()));
    if (result > 0) return result;
    // This is reached for zero too, so an empty output counts as failure; the library's result
    // becomes the details, e.g. " (Operation: decompression, Details: -1)".
    throw CompressionException("Failed to decompress data.", "decompression", std::to_string(result));
}

}  // namespace Ostrel::Compression::LZ4
