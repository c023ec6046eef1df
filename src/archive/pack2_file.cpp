// Reading a mounted file's content out of the pack data files, and finding
// records in its metadata block.
#include "archive/pack2_file.h"

#include "archive/buffer_reading.h"
#include "archive/pack2_toc.h"
#include "io/span_reader.h"
#include "platform/errors.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace Sorvane {
namespace {

constexpr std::uint32_t MetadataMagic = 0x504B4D44;  // "DMKP"

// Unwritten content up to this size is cleared where it lies; beyond it the
// content moves to zeroed memory instead.
constexpr std::size_t UnwrittenClearedInPlace = std::size_t{1} << 20;


SharedBytes Owned(Platform::Bytes bytes) {
    auto owner = std::make_shared<const Platform::Bytes>(std::move(bytes));
    const std::span<const std::uint8_t> view = *owner;
    return {std::move(owner), view};
}

}  // namespace

Pack2File::Pack2File(std::u16string name, std::int64_t size, Pack2Toc& toc, SharedBytes metadata, SharedBytes buffers)
    : VirtualFile(std::move(name), size), toc_(&toc), metadata_(std::move(metadata)), buffers_(std::move(buffers)) {}

Pack2File::Pack2File(std::u16string name, std::int64_t size, Pack2Toc& toc, Platform::Bytes metadata,
                     Platform::Bytes buffers)
    : Pack2File(std::move(name), size, toc, Owned(std::move(metadata)), Owned(std::move(buffers))) {}

Platform::ByteArray Pack2File::ReadAllBytes() {
    // The size comes from a signed 32-bit field.
    const auto size = static_cast<std::int32_t>(Size());
    if (size < 0) throw Platform::OverflowException();
    // The buffers normally write the content whole, one after another; the
    // bytes they leave are cleared here rather than all of it beforehand.
    Platform::ByteArray result = Platform::ByteArray::ForOverwrite(static_cast<std::size_t>(size));
    // Every byte below `settled` is written or cleared; none above it is written.
    std::size_t settled = 0;

    std::vector<PackReference>& references = toc_->References();
    BufferReader reader;
    const std::span<const std::uint8_t> list = buffers_.view;
    std::int64_t output = 0;
    for (std::size_t position = 0; position < list.size();) {
        const BufferRecord buffer = DecodeBufferRecord(list.subspan(position));
        position += static_cast<std::size_t>(buffer.length);
        if (buffer.compressedSize < 0) throw Platform::ArgumentOutOfRangeException();
        if (static_cast<std::size_t>(buffer.packIndex) >= references.size()) {
            throw Platform::ArgumentOutOfRangeException::ListIndex();
        }
        Platform::Stream& stream = references[static_cast<std::size_t>(buffer.packIndex)].OpenStream();
        const std::size_t end =
            reader.ReadInto(stream, buffer, result.Span(), output, std::numeric_limits<std::int32_t>::max());
        // A read that succeeds starts inside the content.
        const auto start = static_cast<std::size_t>(output);
        if (!result.Zeroed() && start > settled) std::memset(result.data() + settled, 0, start - settled);
        settled = std::max(settled, end);
        output += buffer.decompressedSize;
    }
    if (result.Zeroed() || settled == result.size()) return result;
    const std::size_t rest = result.size() - settled;
    if (rest <= UnwrittenClearedInPlace) {
        std::memset(result.data() + settled, 0, rest);
        return result;
    }
    // Content claimed far beyond what its buffers write: zeros that cost
    // nothing until touched, and only the written front copied.
    Platform::ByteArray zeroed(result.size());
    if (settled > 0) std::memcpy(zeroed.data(), result.data(), settled);
    return zeroed;
}

bool Pack2File::FindRecord(std::u16string_view className, RecordRange& range) const {
    if (metadata_.view.size() < 8) return false;
    Ostrel::IO::SpanReader reader(metadata_.view);
    if (reader.Read<std::uint32_t>() != MetadataMagic) throw Platform::NotSupportedException("Unsupported file");
    const auto count = reader.Read<std::int32_t>();
    const std::int64_t dataStart = 8 + 8 * std::int64_t{count};
    const std::vector<std::u16string>& classes = toc_->Classes();
    for (std::int32_t i = 0; i < count; ++i) {
        const auto classIndex = reader.Read<std::int32_t>();
        const auto start = reader.Read<std::uint16_t>();
        const auto end = reader.Read<std::uint16_t>();
        if (classIndex < 0 || static_cast<std::size_t>(classIndex) >= classes.size()) {
            throw Platform::ArgumentOutOfRangeException::ListIndex();
        }
        if (classes[static_cast<std::size_t>(classIndex)] != className) continue;
        range = {dataStart + start, dataStart + end};
        return true;
    }
    return false;
}

std::span<const std::uint8_t> Pack2File::RecordBytes(const RecordRange& range) const {
    if (range.last < range.first || range.last > static_cast<std::int64_t>(metadata_.view.size())) {
        throw Platform::ArgumentOutOfRangeException();
    }
    return metadata_.view.subspan(static_cast<std::size_t>(range.first),
                                                            static_cast<std::size_t>(range.last - range.first));
}

}  // namespace Sorvane
