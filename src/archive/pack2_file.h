// A file of a mounted archive: its content lies in the pack data files as a
// list of buffers, and its metadata block holds records found by class name.
#pragma once

#include "archive/metadata.h"
#include "archive/shared_ranges.h"
#include "io/virtual_file.h"
#include "platform/stream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Sorvane {

class Pack2Toc;

class Pack2File final : public Ostrel::IO::FileSystem::VirtualFile {
public:
    // The name is validated as every file node's; the file has no directory
    // yet. The metadata block and buffer record list are the table's bytes,
    // shared with other files that name the same ones, and never written.
    Pack2File(std::u16string name, std::int64_t size, Pack2Toc& toc, SharedBytes metadata, SharedBytes buffers);
    // A file with copies of its own.
    Pack2File(std::u16string name, std::int64_t size, Pack2Toc& toc, Platform::Bytes metadata,
              Platform::Bytes buffers);

    Pack2Toc& Toc() const { return *toc_; }
    std::span<const std::uint8_t> Metadata() const { return metadata_.view; }
    std::span<const std::uint8_t> Buffers() const { return buffers_.view; }

    // The whole content, assembled anew from the buffers on every call. Bytes
    // that no buffer writes are zero, and cost no memory where whole pages
    // stay unwritten: a file may claim far more than its buffers fill. Opens each pack data file on first use
    // and leaves it open.
    Platform::ByteArray ReadAllBytes() override;

    // Finds the first metadata entry whose class name equals className
    // (case-sensitive) and lets a new T parse that record. False, with record
    // empty, when the block is shorter than 8 bytes or no entry matches. A
    // matched T is stored in record before the record's byte range is checked
    // and before it parses, so either failure leaves it there, unfilled.
    template <typename T>
    bool TryParseMetadata(std::u16string_view className, std::unique_ptr<T>& record) const {
        static_assert(std::is_base_of_v<IMetadata, T>, "metadata records implement IMetadata");
        record.reset();
        RecordRange range;
        if (!FindRecord(className, range)) return false;
        record = std::make_unique<T>();
        record->Parse(RecordBytes(range));
        return true;
    }

private:
    // Where a record lies, relative to the block's start; not checked yet.
    struct RecordRange {
        std::int64_t first = 0;
        std::int64_t last = 0;
    };

    // Where the record of the first entry of that class lies; false when the
    // block is shorter than 8 bytes or no entry matches. Raises "Unsupported
    // file" for another magic number, and the errors of the entries it reaches.
    bool FindRecord(std::u16string_view className, RecordRange& range) const;
    // The record's bytes; argument out of range when they run outside the
    // block or end before they start.
    std::span<const std::uint8_t> RecordBytes(const RecordRange& range) const;

    Pack2Toc* toc_;
    SharedBytes metadata_;
    SharedBytes buffers_;
};

}  // namespace Sorvane
