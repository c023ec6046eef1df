// Reading one buffer's stored bytes out of its data file and decoding them
// into their place in an output: shared by mounting (the table's own body)
// and Pack2File::ReadAllBytes (a file's content).
#pragma once

#include "archive/buffer_info.h"
#include "platform/stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace Sorvane {

class BufferReader {
public:
    // Positions stream at the record's offset, refuses a stored size above
    // maxStored (argument out of range), reads exactly the stored bytes, then
    // decodes them into the decompressed-size range of output that starts at
    // outputPosition (argument out of range when it does not fit). The range
    // must hold zeros beforehand: what the codec does not yield stays zero,
    // and only the part the stored bytes can reach is touched. Returns the
    // end of that part: the bytes from outputPosition up to it are written,
    // those after it are left as they were.
    std::size_t ReadInto(Platform::Stream& stream, const BufferRecord& buffer, std::span<std::uint8_t> output,
                  std::int64_t outputPosition, std::uint32_t maxStored);

private:
    // Grows to the largest stored size seen; never shrinks.
    std::span<std::uint8_t> Scratch(Platform::Stream& stream, std::int64_t offset, std::size_t size);

    std::unique_ptr<std::uint8_t[]> scratch_;
    std::size_t capacity_ = 0;
};

}  // namespace Sorvane
