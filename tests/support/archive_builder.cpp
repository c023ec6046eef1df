// Writing pack archives for tests.
#include "support/archive_builder.h"
#include "support/byte_writer.h"

#include "platform/directories.h"
#include "platform/paths.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace Sorvane::Testing {
namespace {

namespace fs = std::filesystem;

// The table file begins with a header block of this many bytes. Write places the body's stored
// chunks right after it, so the first stored chunk's offset is always 4096.
constexpr std::size_t HeaderBlockSize = 4096;
// Image sets header.tocBufferOffset to this value. Write then copies the table's own buffer
// records into the header block starting at this byte.
constexpr std::int32_t DefaultTocBufferOffset = 0x100;
// Each record size matches what Image appends. A reference is two Int32 values plus 8 zero bytes
// (16). A directory is seven Int32 values (28), a file eight (32) and a class two (8).
constexpr std::size_t ReferenceSize = 16, DirectorySize = 28, FileSize = 32, ClassSize = 8;

template <typename T>
void PutAt(std::span<std::uint8_t> bytes, std::size_t at, const T& value) {
    // The `at > size` test runs first, so `bytes.size() - at` cannot wrap below zero. The value is
    // copied in native byte order, not through LittleEndian::Append.
    if (at > bytes.size() || bytes.size() - at < sizeof(T)) throw std::out_of_range("patch outside the bytes");
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

std::int32_t GetInt32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // This uses the same two-step bound check as PutAt: first the start, then the room left for
    // four bytes.
    if (at > bytes.size() || bytes.size() - at < 4) throw std::out_of_range("field outside the bytes");
    std::int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::int32_t Int32(std::size_t value) {
    // Every count, offset and length written to a table passes through here. That keeps each one a
    // non-negative 32-bit value; anything above 0x7FFFFFFF throws length_error.
    if (value > 0x7FFFFFFF) throw std::length_error("value beyond a 32-bit field");
    return static_cast<std::int32_t>(value);
}

// Through the platform layer, which also takes the exact names of the
// extended-length form on Windows.
std::unique_ptr<Platform::Stream> CreateFile(const std::string& path) {
    // A bare file name has an empty parent, so no directory is created for it.
    const std::string parent = Platform::Path::GetDirectoryName(path);
    if (!parent.empty()) Platform::CreateDirectories(parent);
    return Platform::FileStream::Create(path);
}

// Stores content chunk by chunk in the packs and returns the buffer records.
template <typename Append>
Platform::Bytes StoreChunks(std::span<const std::uint8_t> content, std::span<const Chunk> chunks, Append append) {
    // This walks the content front to back; each chunk takes the next `length` bytes. For example,
    // 10 bytes split into chunks of 4, 4 and 2 are appended in that order. If the chunks are 4 and
    // 4, the check after the loop throws.
    Platform::Bytes records;
    std::size_t position = 0;
    for (const Chunk& chunk : chunks) {
        // Written as a subtraction from the remaining length, because position never exceeds
        // content.size() and so this cannot overflow.
        if (chunk.length > content.size() - position) throw std::invalid_argument("chunks longer than the content");
        const std::span<const std::uint8_t> part = content.subspan(position, chunk.length);
        position += chunk.length;
        // value_or evaluates Int32(part.size()) even when declaredSize is set. A part longer than
        // 0x7FFFFFFF bytes therefore throws either way.
        const std::int32_t declared = chunk.declaredSize.value_or(Int32(part.size()));
        Platform::Bytes record;
        if (chunk.kind == BufferKind::LZ4) {
            const Platform::Bytes block = CompressLz4(part);
            const std::int64_t offset = append(chunk.pack, std::span<const std::uint8_t>(block));
            // For LZ4, the pack holds the compressed block. The record carries the declared
            // decompressed size and the block's true compressed length.
            record = EncodeBufferRecord(0x10, static_cast<std::uint8_t>(chunk.pack), offset, declared, Int32(block.size()));
        } else {
            const std::int64_t offset = append(chunk.pack, part);
            // Stored records leave the compressed-size field at its default of 0.
            record = EncodeBufferRecord(0x00, static_cast<std::uint8_t>(chunk.pack), offset, declared);
        }
        // The records are concatenated at 16 bytes each, in chunk order.
        records.insert(records.end(), record.begin(), record.end());
    }
    if (position != content.size()) throw std::invalid_argument("chunks do not cover the content");
    return records;
}

// The field's address is tableOffset + index * recordSize + field. For example, file record 2,
// field Size (20), with fileOffset 64 gives 64 + 64 + 20 = 148. Only the body's length, checked in
// PutAt, bounds the write.
void PatchRecord(Platform::Bytes& body, std::int32_t tableOffset, std::size_t recordSize, std::size_t index,
                 std::size_t field, std::int32_t value) {
    PutAt(std::span<std::uint8_t>(body), static_cast<std::size_t>(tableOffset) + index * recordSize + field, value);
}

}  // namespace

// Kinds and packs cycle by chunk index. For example, total 10, length 4, kinds {Stored, LZ4} gives
// 4 Stored, 4 LZ4, 2 Stored. A total of 0 gives no chunks.
std::vector<Chunk> SplitIntoChunks(std::size_t total, std::size_t length, std::vector<BufferKind> kinds,
                                   std::vector<int> packs) {
    std::vector<Chunk> chunks;
    for (std::size_t done = 0, i = 0; done < total; ++i) {
        const std::size_t part = std::min(length, total - done);
        chunks.push_back({part, kinds[i % kinds.size()], packs[i % packs.size()], std::nullopt});
        done += part;
    }
    return chunks;
}

// The result is 16 bytes, each field little-endian: 4 for version, 4 for idVersion, then 8 for id.
Platform::Bytes ResourceMetadataBytes(std::uint64_t id, std::uint32_t version, std::uint32_t idVersion) {
    Platform::Bytes bytes;
    LittleEndian::Append(bytes, version);
    LittleEndian::Append(bytes, idVersion);
    LittleEndian::Append(bytes, id);
    return bytes;
}

// Uses the default version 3 and idVersion 1.
MetadataRecord ResourceRecord(std::uint64_t id) { return {"r::ResourceMetadata", ResourceMetadataBytes(id)}; }

// The layout is 4-byte magic, 4-byte count, then 8 bytes per entry (Int32 class index, uint16
// start, uint16 end), then the data. Two entries with 32 data bytes give 8 + 16 + 32 = 56 bytes.
// countField lets a test claim a count other than the entries written.
Platform::Bytes EncodeMetadataBlock(std::span<const MetadataEntrySpec> entries, std::span<const std::uint8_t> data,
                                    std::optional<std::int32_t> countField, std::uint32_t magic) {
    Platform::Bytes block;
    LittleEndian::Append(block, magic);
    LittleEndian::Append(block, countField.value_or(Int32(entries.size())));
    for (const MetadataEntrySpec& entry : entries) {
        LittleEndian::Append(block, entry.classIndex);
        LittleEndian::Append(block, entry.start);
        LittleEndian::Append(block, entry.end);
    }
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

Platform::Bytes EncodeBufferRecord(std::uint8_t kind, std::uint8_t packIndex, std::int64_t offset,
                                   std::int32_t decompressedSize, std::int32_t compressedSize, std::uint8_t byte2) {
    Platform::Bytes record(16, 0);
    // Bits 0–7 hold kind, 8–15 the pack, 16–23 byte2, and 24–63 the offset. The shift drops the
    // offset's top 24 bits. On a little-endian host the memcpy below puts kind at byte 0 and the
    // offset in bytes 3–7.
    const std::uint64_t head = (static_cast<std::uint64_t>(offset) << 24) | (std::uint64_t{byte2} << 16) |
                               (std::uint64_t{packIndex} << 8) | kind;
    std::memcpy(record.data(), &head, 8);
    std::memcpy(record.data() + 8, &decompressedSize, 4);
    std::memcpy(record.data() + 12, &compressedSize, 4);
    return record;
}

Platform::Bytes CompressLz4(std::span<const std::uint8_t> content) {
    const int inputSize = Int32(content.size());
    // Sizing the output to LZ4_compressBound gives compression room for incompressible input. The
    // buffer is shrunk to the bytes actually written afterwards.
    Platform::Bytes block(static_cast<std::size_t>(LZ4_compressBound(inputSize)));
    const int written = LZ4_compress_default(reinterpret_cast<const char*>(content.data()),
                                             reinterpret_cast<char*>(block.data()), inputSize,
                                             static_cast<int>(block.size()));
    // LZ4_compress_default reports failure with a result of 0 or less.
    if (written <= 0) throw std::runtime_error("LZ4 compression failed");
    block.resize(static_cast<std::size_t>(written));
    return block;
}

// ---- TocImage --------------------------------------------------------------

void TocImage::PatchReference(std::size_t index, std::size_t field, std::int32_t value) {
    // The header offsets come from Image, so patches apply to an image already built and before
    // Write. They change the decompressed body, not the stored chunks.
    PatchRecord(body, header.referenceOffset, ReferenceSize, index, field, value);
}
void TocImage::PatchDirectory(std::size_t index, std::size_t field, std::int32_t value) {
    PatchRecord(body, header.directoryOffset, DirectorySize, index, field, value);
}
void TocImage::PatchFile(std::size_t index, std::size_t field, std::int32_t value) {
    PatchRecord(body, header.fileOffset, FileSize, index, field, value);
}
void TocImage::PatchClass(std::size_t index, std::size_t field, std::int32_t value) {
    PatchRecord(body, header.classOffset, ClassSize, index, field, value);
}
std::int32_t TocImage::DirectoryFieldValue(std::size_t index, std::size_t field) const {
    // `index` is a record index, not a builder id. image.directoryRecord maps a builder id to it.
    return GetInt32(body, static_cast<std::size_t>(header.directoryOffset) + index * DirectorySize + field);
}
std::int32_t TocImage::FileFieldValue(std::size_t index, std::size_t field) const {
    return GetInt32(body, static_cast<std::size_t>(header.fileOffset) + index * FileSize + field);
}

// ---- ArchiveBuilder --------------------------------------------------------

ArchiveBuilder::ArchiveBuilder(std::string directory, std::string tocName)
    : directory_(std::move(directory)), tocPath_((fs::path(directory_) / tocName).string()) {}

ArchiveBuilder::~ArchiveBuilder() = default;

// at() throws out_of_range for an index no Add call returned.
std::string ArchiveBuilder::PackPath(int pack) const { return packs_.at(static_cast<std::size_t>(pack)).path; }

int ArchiveBuilder::AddPack(std::string name) {
    // AddReference appends to packs_, so packs_.back() is the pack just added. Its file is created
    // now, even if nothing is ever appended.
    const int index = AddReference(std::move(name));
    Pack& pack = packs_.back();
    pack.stream = CreateFile(pack.path);
    return index;
}

int ArchiveBuilder::AddUnstoredPack(std::string name) {
    const int index = AddReference(std::move(name));
    // Appended bytes stay in memory and never reach pack.path. pack.size still advances, so the
    // offsets recorded in buffer records stay consistent.
    packs_.back().stream = std::make_unique<Platform::MemoryStream>();
    return index;
}

int ArchiveBuilder::AddReference(std::string name) {
    // With std::filesystem's `/`, an absolute name replaces directory_. The returned index is also
    // the reference's record position in Image.
    std::string path = (fs::path(directory_) / name).string();
    // No stream is attached, so AppendRaw on this pack throws logic_error.
    packs_.push_back({std::move(name), std::move(path), nullptr, 0});
    return static_cast<int>(packs_.size() - 1);
}

std::int64_t ArchiveBuilder::AppendRaw(int index, std::span<const std::uint8_t> bytes) {
    Pack& pack = packs_.at(static_cast<std::size_t>(index));
    if (!pack.stream) throw std::logic_error("pack '" + pack.name + "' has no file to store into");
    // The start offset is the running byte count of everything appended to this pack. Appending 10
    // then 6 bytes returns 0, then 10.
    const std::int64_t offset = pack.size;
    pack.stream->Write(bytes);
    pack.size += static_cast<std::int64_t>(bytes.size());
    return offset;
}

int ArchiveBuilder::AddDirectory(std::string name, int parent) {
    const int id = static_cast<int>(directories_.size());
    // The id is the position in directories_.
    directories_.push_back({std::move(name), parent, {}, {}});
    // `at` requires the parent to exist already, so parents must be added before their children.
    // Children keep the order in which they were added.
    if (parent != NoParent) directories_.at(static_cast<std::size_t>(parent)).children.push_back(id);
    return id;
}

int ArchiveBuilder::ClassIndex(std::string_view className) {
    // This is a linear search, so a repeated name returns its first index. The index is the name's
    // position in the class table that Image writes.
    const auto found = std::find(classes_.begin(), classes_.end(), className);
    if (found != classes_.end()) return static_cast<int>(found - classes_.begin());
    classes_.emplace_back(className);
    return static_cast<int>(classes_.size() - 1);
}

int ArchiveBuilder::AddFile(int directory, std::string name, std::span<const std::uint8_t> content,
                            const FileOptions& options) {
    Platform::Bytes buffers;
    if (options.rawBuffers) {
        buffers = *options.rawBuffers;
        // Raw buffer records are used verbatim and nothing is stored for them, so content must be
        // empty.
        if (!content.empty()) throw std::invalid_argument("content with raw buffer records");
    } else {
        std::vector<Chunk> chunks = options.chunks;
        // Default: one stored chunk in pack 0. Empty content gets no chunk, which leaves an empty
        // buffer list.
        if (chunks.empty() && !content.empty()) chunks.push_back({content.size(), BufferKind::Stored, 0, std::nullopt});
        // Each chunk is appended through AppendRaw now, so pack files fill during AddFile and must
        // still be open, meaning before Write.
        buffers = StoreChunks(content, chunks, [this](int pack, std::span<const std::uint8_t> bytes) {
            return AppendRaw(pack, bytes);
        });
    }

    Platform::Bytes metadata;
    // rawMetadata takes precedence. With neither rawMetadata nor records, metadata stays zero
    // bytes and the file's metadata size is 0.
    if (options.rawMetadata) {
        metadata = *options.rawMetadata;
    } else if (!options.metadata.empty()) {
        std::vector<MetadataEntrySpec> entries;
        Platform::Bytes data;
        for (const MetadataRecord& record : options.metadata) {
            // Entry start and end are offsets into the concatenated data. Records of 16 and 8
            // bytes give (0,16) and (16,24). The 0xFFFF check keeps the uint16 casts from
            // truncating.
            const std::size_t start = data.size();
            data.insert(data.end(), record.bytes.begin(), record.bytes.end());
            if (data.size() > 0xFFFF) throw std::length_error("metadata records beyond 64 KiB");
            entries.push_back({ClassIndex(record.className), static_cast<std::uint16_t>(start),
                               static_cast<std::uint16_t>(data.size())});
        }
        metadata = EncodeMetadataBlock(entries, data);
    }

    // Offsets are taken before the areas grow, so each file points at its own slice of the shared
    // metadata and buffer-list areas.
    File file{std::move(name), directory, options.size.value_or(Int32(content.size())),
              metadataArea_.size(), metadata.size(), bufferListArea_.size(), buffers.size()};
    metadataArea_.insert(metadataArea_.end(), metadata.begin(), metadata.end());
    bufferListArea_.insert(bufferListArea_.end(), buffers.begin(), buffers.end());
    const int id = static_cast<int>(files_.size());
    files_.push_back(std::move(file));
    // The directory must already exist; at() throws otherwise.
    if (directory != NoParent) directories_.at(static_cast<std::size_t>(directory)).files.push_back(id);
    return id;
}

TocImage ArchiveBuilder::Image() const {
    TocImage image;
    // Directory records: the unlisted ones, then each record's children right
    // after one another, breadth-first.
    std::vector<int> order;
    // The roots come first, in id order.
    for (std::size_t id = 0; id < directories_.size(); ++id) {
        if (directories_[id].parent == NoParent) order.push_back(static_cast<int>(id));
    }
    // `order` grows while this loop reads it, so the loop uses an index rather than iterators,
    // which insert could invalidate. Example: A root, B and D children of A, C child of B gives
    // [A, B, D, C]. Each directory's children end up consecutive.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& children = directories_[static_cast<std::size_t>(order[i])].children;
        order.insert(order.end(), children.begin(), children.end());
    }
    image.directoryRecord.assign(directories_.size(), 0);
    // This maps each builder id to its record index; C in the example above gets record 3.
    for (std::size_t i = 0; i < order.size(); ++i) image.directoryRecord[static_cast<std::size_t>(order[i])] = i;

    // File records: each directory's files together, in directory record
    // order, then the files no directory lists.
    std::vector<int> fileOrder;
    // Files are grouped per directory, in directory record order, so a directory's firstFile and
    // count cover a contiguous run. Files listed by no directory follow.
    for (const int id : order) {
        const auto& files = directories_[static_cast<std::size_t>(id)].files;
        fileOrder.insert(fileOrder.end(), files.begin(), files.end());
    }
    for (std::size_t id = 0; id < files_.size(); ++id) {
        if (files_[id].directory == NoParent) fileOrder.push_back(static_cast<int>(id));
    }
    image.fileRecord.assign(files_.size(), 0);
    for (std::size_t i = 0; i < fileOrder.size(); ++i) image.fileRecord[static_cast<std::size_t>(fileOrder[i])] = i;

    Platform::Bytes strings;
    // Strings are concatenated without terminators and are not deduplicated. Records refer to them
    // by offset and length within the string block.
    const auto addString = [&strings](const std::string& text) {
        const auto offset = Int32(strings.size());
        strings.insert(strings.end(), text.begin(), text.end());
        return offset;
    };

    Platform::Bytes references, directoryTable, fileTable, classTable;
    for (const Pack& pack : packs_) {
        LittleEndian::Append(references, addString(pack.name));
        LittleEndian::Append(references, Int32(pack.name.size()));
        LittleEndian::Append(references, std::uint64_t{0});
    }
    for (const int id : order) {
        const Directory& directory = directories_[static_cast<std::size_t>(id)];
        // Because children are consecutive records, the first child's record index plus the child
        // count addresses all of them. The field is 0 when there are none.
        const std::size_t firstChild = directory.children.empty() ? 0 : image.directoryRecord[static_cast<std::size_t>(directory.children.front())];
        const std::size_t firstFile = directory.files.empty() ? 0 : image.fileRecord[static_cast<std::size_t>(directory.files.front())];
        // A directory record's first Int32 is always written as 0; the named fields start at
        // offset 4.
        LittleEndian::Append(directoryTable, std::int32_t{0});
        LittleEndian::Append(directoryTable, Int32(firstChild));
        LittleEndian::Append(directoryTable, Int32(directory.children.size()));
        LittleEndian::Append(directoryTable, Int32(firstFile));
        LittleEndian::Append(directoryTable, Int32(directory.files.size()));
        LittleEndian::Append(directoryTable, addString(directory.name));
        LittleEndian::Append(directoryTable, Int32(directory.name.size()));
    }
    for (const int id : fileOrder) {
        const File& file = files_[static_cast<std::size_t>(id)];
        // The field order here matches FileField. The buffer and metadata offsets are relative to
        // their areas, not to the body.
        LittleEndian::Append(fileTable, Int32(file.buffersOffset));
        LittleEndian::Append(fileTable, Int32(file.buffersSize));
        LittleEndian::Append(fileTable, std::int32_t{0});
        LittleEndian::Append(fileTable, addString(file.name));
        LittleEndian::Append(fileTable, Int32(file.name.size()));
        LittleEndian::Append(fileTable, file.size);
        LittleEndian::Append(fileTable, Int32(file.metadataOffset));
        LittleEndian::Append(fileTable, Int32(file.metadataSize));
    }
    for (const std::string& name : classes_) {
        LittleEndian::Append(classTable, addString(name));
        LittleEndian::Append(classTable, Int32(name.size()));
    }

    TocHeaderFields& h = image.header;
    Platform::Bytes& body = image.body;
    // Each part is appended to the body in turn and its starting offset is returned. The order is
    // references, directories, files, classes, strings, metadata, buffer list.
    const auto place = [&body](const Platform::Bytes& part) {
        const auto offset = Int32(body.size());
        body.insert(body.end(), part.begin(), part.end());
        return offset;
    };
    h.referenceOffset = place(references);
    h.referenceCount = Int32(packs_.size());
    h.directoryOffset = place(directoryTable);
    h.directoryCount = Int32(order.size());
    h.fileOffset = place(fileTable);
    h.fileCount = Int32(files_.size());
    h.classOffset = place(classTable);
    h.classCount = Int32(classes_.size());
    h.stringOffset = place(strings);
    h.stringSize = Int32(strings.size());
    h.metadataOffset = place(metadataArea_);
    h.metadataSize = Int32(metadataArea_.size());
    h.bufferListOffset = place(bufferListArea_);
    h.bufferListSize = Int32(bufferListArea_.size());
    // tocBufferSize is left at 0 here; Write fills it from the own records.
    h.tocBufferOffset = DefaultTocBufferOffset;
    return image;
}

void ArchiveBuilder::Write(const TocImage& image) {
    // Packs are created unshared: on Windows nothing else may read, rename or
    // delete them until they are closed.
    for (Pack& pack : packs_) {
        // Each stream is closed and released. After this, AppendRaw on any pack throws
        // logic_error.
        if (pack.stream) pack.stream->Close();
        pack.stream.reset();
    }

    std::vector<Chunk> chunks = image.bodyChunks;
    // The chunks' pack indexes are ignored below: every chunk is stored into the table's own file.
    if (chunks.empty() && !image.body.empty()) chunks.push_back({image.body.size(), BufferKind::Stored, 0, std::nullopt});
    // The body's stored bytes follow the header block in the table's own file.
    Platform::Bytes stored;
    const Platform::Bytes generated =
        StoreChunks(image.body, chunks, [&stored](int, std::span<const std::uint8_t> bytes) {
            // Offsets are counted from the start of the table file, so the first chunk sits at
            // 4096.
            const auto offset = static_cast<std::int64_t>(HeaderBlockSize + stored.size());
            stored.insert(stored.end(), bytes.begin(), bytes.end());
            return offset;
        });
    const Platform::Bytes& ownRecords = image.ownRecords ? *image.ownRecords : generated;

    TocHeaderFields h = image.header;
    // With keepTocBufferSize, the header keeps whatever size the image carries, which lets a test
    // claim a mismatched length.
    if (!image.keepTocBufferSize) h.tocBufferSize = Int32(ownRecords.size());
    Platform::Bytes block(HeaderBlockSize, 0);
    // The sixteen fields fill bytes 0–63 in this order, which puts strings before classes, unlike
    // the body. Bytes 64–79 stay zero.
    const std::int32_t fields[] = {h.word0,          h.word4,         h.tocBufferOffset, h.tocBufferSize,
                                   h.referenceOffset, h.referenceCount, h.directoryOffset, h.directoryCount,
                                   h.fileOffset,      h.fileCount,      h.stringOffset,    h.stringSize,
                                   h.classOffset,     h.classCount,     h.metadataOffset,  h.metadataSize};
    for (std::size_t i = 0; i < std::size(fields); ++i) PutAt(std::span<std::uint8_t>(block), 4 * i, fields[i]);
    PutAt(std::span<std::uint8_t>(block), 80, h.bufferListOffset);
    PutAt(std::span<std::uint8_t>(block), 84, h.bufferListSize);
    // Records placed where the offset says, as far as the block reaches.
    const auto at = static_cast<std::size_t>(static_cast<std::uint32_t>(h.tocBufferOffset));
    if (at < HeaderBlockSize) {
        // Records that run past the block are cut off. At offset 4090, a 16-byte record copies
        // only 6 bytes.
        const std::size_t count = std::min(ownRecords.size(), HeaderBlockSize - at);
        std::copy_n(ownRecords.begin(), count, block.begin() + static_cast<std::ptrdiff_t>(at));
    }

    Platform::Bytes file = std::move(block);
    file.insert(file.end(), stored.begin(), stored.end());
    // truncateTo only shortens the file; a larger value leaves it unchanged.
    if (image.truncateTo && *image.truncateTo < file.size()) file.resize(*image.truncateTo);
    const auto stream = CreateFile(tocPath_);
    stream->Write(file);
    // The stream is flushed here and released when `stream` goes out of scope.
    stream->Flush();
}

}  // namespace Sorvane::Testing
