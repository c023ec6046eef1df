// LZ4 block buffers: the codec and its binding to liblz4's block decoder.
#pragma once

#include "compression/compression_codec.h"

#include <cstdint>
#include <span>

namespace Ostrel::Compression::LZ4 {

// The binding of liblz4, which is linked with the program.
class LZ4Interop {
public:
    LZ4Interop() = delete;

    // LZ4_decompress_safe(source, destination, compressedSize,
    // maxDecompressedSize), result unchanged: the bytes written, or 0 or less
    // for a malformed block or one that does not fit. A positive size larger
    // than its view is refused (argument out of range) before the call, so the
    // library never reads or writes outside the views.
    static std::int32_t Decompress(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                                   std::int32_t compressedSize, std::int32_t maxDecompressedSize);
};

// One LZ4 block into the destination, which may be longer than the block's output.
class LZ4Codec final : public CompressionCodec {
public:
    static const LZ4Codec& Instance();

    std::int32_t Decompress(std::span<const std::uint8_t> source,
                            std::span<std::uint8_t> destination) const override;
};

}  // namespace Ostrel::Compression::LZ4
