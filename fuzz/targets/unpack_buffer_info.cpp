// Decoding a buffer record list record after record, as both its callers walk it.
#include "archive/pack2_file_system.h"
#include "compression/lz4_codec.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

namespace Sorvane::Fuzz {

void UnpackBufferInfo(Input input) {
    // Equals 2^39, so a signed 40-bit offset lies in [-2^39, 2^39).
    constexpr std::int64_t OffsetLimit = std::int64_t{1} << 39;
    // Each record starts where the previous one's reported length ends, which is how a buffer list
    // is walked.
    for (std::size_t position = 0; position < input.size();) {
        std::int32_t packIndex = -1;
        std::int64_t offset = 0;
        std::int32_t compressedSize = 0;
        std::int32_t decompressedSize = 0;
        const Ostrel::Compression::CompressionCodec* codec = nullptr;
        const std::int32_t length = Pack2FileSystem::UnpackBufferInfo(input.subspan(position), packIndex, offset,
                                                                      compressedSize, decompressedSize, codec);
        // A kind whose low four bits announce further words would report a longer length, and the
        // target requires exactly 16.
        if (length != 16) Fail("a decoded record is not 16 bytes long");
        if (packIndex < 0 || packIndex > 255) Fail("pack index outside a byte");
        if (offset < -OffsetLimit || offset >= OffsetLimit) Fail("offset outside 40 bits");
        const bool stored = codec == &Ostrel::Compression::PassThroughCodec::Instance();
        if (!stored && codec != &Ostrel::Compression::LZ4::LZ4Codec::Instance()) Fail("unknown codec");
        // A stored record carries a single size, which serves as both sizes.
        if (stored && compressedSize != decompressedSize) Fail("stored sizes differ");
        position += static_cast<std::size_t>(length);
    }
}

}  // namespace Sorvane::Fuzz
