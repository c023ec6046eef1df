// The codec interface that turns a buffer's stored bytes into its content, and
// the codec for buffers stored as they are.
#pragma once

#include <cstdint>
#include <span>

namespace Ostrel::Compression {

class CompressionCodec {
public:
    CompressionCodec() = default;
    CompressionCodec(const CompressionCodec&) = delete;
    CompressionCodec& operator=(const CompressionCodec&) = delete;
    virtual ~CompressionCodec() = default;

    // Decodes source into the start of destination and returns the number of
    // bytes written. Failures are raised as CompressionException; on failure
    // nothing but the destination may have changed.
    virtual std::int32_t Decompress(std::span<const std::uint8_t> source,
                                    std::span<std::uint8_t> destination) const = 0;
};

// Stored data: copies the source to the start of the destination.
class PassThroughCodec final : public CompressionCodec {
public:
    // The one shared instance; codecs hold no state.
    static const PassThroughCodec& Instance();

    std::int32_t Decompress(std::span<const std::uint8_t> source,
                            std::span<std::uint8_t> destination) const override;
};

}  // namespace Ostrel::Compression
