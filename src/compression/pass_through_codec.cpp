// Stored buffers: a plain copy into the destination.
#include "compression/compression_codec.h"
#include "compression/compression_exception.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace Ostrel::Compression {

const PassThroughCodec& PassThroughCodec::Instance() {
    static const PassThroughCodec instance;
    return instance;
}

std::int32_t PassThroughCodec::Decompress(std::span<const std::uint8_t> source,
                                          std::span<std::uint8_t> destination) const {
    if (destination.size() < source.size()) {
        throw CompressionException("Destination buffer is not large enough to store the source data.");
    }
    if (!source.empty()) std::memcpy(destination.data(), source.data(), source.size());
    // Callers hand in views built from 32-bit sizes, so the length fits.
    return static_cast<std::int32_t>(source.size());
}

}  // namespace Ostrel::Compression
