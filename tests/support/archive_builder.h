// Writes real pack archives for tests: a ".rmdtoc" table of contents and its
// pack data files, from a short description of directories, files, buffers
// and metadata records. File content goes to the pack data files as it is
// added, so large archives stream through without being held in memory.
// Image() gives the table before it is written, for crafting hostile tables.
#pragma once

#include "platform/stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Sorvane::Testing {

enum class BufferKind : std::uint8_t { Stored = 0x00, LZ4 = 0x10 };

// One buffer: the next `length` bytes of the content, stored in pack `pack`.
struct Chunk {
    std::size_t length = 0;
    BufferKind kind = BufferKind::Stored;
    int pack = 0;
    // The decompressed size the record claims, when not the true length.
    std::optional<std::int32_t> declaredSize;
};

// Chunks of at most `length` bytes covering `total` bytes, kinds and packs
// taken in turn from the two lists.
std::vector<Chunk> SplitIntoChunks(std::size_t total, std::size_t length, std::vector<BufferKind> kinds = {BufferKind::Stored},
                                   std::vector<int> packs = {0});

struct MetadataRecord {
    std::string className;
    Platform::Bytes bytes;
};

// An "r::ResourceMetadata" record: version, ID version, ID.
Platform::Bytes ResourceMetadataBytes(std::uint64_t id, std::uint32_t version = 3, std::uint32_t idVersion = 1);
MetadataRecord ResourceRecord(std::uint64_t id);

// One raw metadata entry, for blocks built by hand.
struct MetadataEntrySpec {
    std::int32_t classIndex = 0;
    std::uint16_t start = 0;
    std::uint16_t end = 0;
};
// "DMKP", the entry count (defaults to entries.size()), the entries, then data.
Platform::Bytes EncodeMetadataBlock(std::span<const MetadataEntrySpec> entries, std::span<const std::uint8_t> data,
                                    std::optional<std::int32_t> countField = std::nullopt,
                                    std::uint32_t magic = 0x504B4D44);

// A 16-byte buffer record; bytes 3 to 7 take the low 40 bits of offset.
Platform::Bytes EncodeBufferRecord(std::uint8_t kind, std::uint8_t packIndex, std::int64_t offset,
                                   std::int32_t decompressedSize, std::int32_t compressedSize = 0,
                                   std::uint8_t byte2 = 0);

// liblz4's LZ4_compress_default over the whole input.
Platform::Bytes CompressLz4(std::span<const std::uint8_t> content);

struct FileOptions {
    // Empty: the whole content as one stored buffer in pack 0 (no buffer for
    // empty content). The lengths must add up to the content's length.
    std::vector<Chunk> chunks;
    // The metadata block's records; none gives an empty block.
    std::vector<MetadataRecord> metadata;
    // The size field, when not the content's length.
    std::optional<std::int32_t> size;
    // Verbatim replacements of the metadata block and the buffer list.
    std::optional<Platform::Bytes> rawMetadata;
    std::optional<Platform::Bytes> rawBuffers;
};

// Header fields, written verbatim at their offsets of the 4096-byte block.
struct TocHeaderFields {
    std::int32_t word0 = 0;
    std::int32_t word4 = 0;
    std::int32_t tocBufferOffset = 0;
    std::int32_t tocBufferSize = 0;
    std::int32_t referenceOffset = 0;
    std::int32_t referenceCount = 0;
    std::int32_t directoryOffset = 0;
    std::int32_t directoryCount = 0;
    std::int32_t fileOffset = 0;
    std::int32_t fileCount = 0;
    std::int32_t stringOffset = 0;
    std::int32_t stringSize = 0;
    std::int32_t classOffset = 0;
    std::int32_t classCount = 0;
    std::int32_t metadataOffset = 0;
    std::int32_t metadataSize = 0;
    std::int32_t bufferListOffset = 0;
    std::int32_t bufferListSize = 0;
};

// Byte offsets of the Int32 fields inside the body's records.
namespace ReferenceField { inline constexpr std::size_t NameOffset = 0, NameLength = 4; }
namespace DirectoryField {
inline constexpr std::size_t FirstSubdirectory = 4, SubdirectoryCount = 8, FirstFile = 12, FileCount = 16,
                             NameOffset = 20, NameLength = 24;
}
namespace FileField {
inline constexpr std::size_t BufferOffset = 0, BufferSize = 4, NameOffset = 12, NameLength = 16, Size = 20,
                             MetadataOffset = 24, MetadataSize = 28;
}
namespace ClassField { inline constexpr std::size_t NameOffset = 0, NameLength = 4; }

// The table of contents as it will be written.
struct TocImage {
    TocHeaderFields header;
    // The decompressed body: references, directories, files, classes, string
    // block, metadata area, buffer-list area, in that order.
    Platform::Bytes body;
    // How the body is stored after the header block; empty: one stored buffer
    // (none for an empty body). The lengths must add up to the body's length.
    std::vector<Chunk> bodyChunks;
    // Replaces the generated own buffer records verbatim (header.tocBufferSize
    // is then set to its length unless keepTocBufferSize).
    std::optional<Platform::Bytes> ownRecords;
    bool keepTocBufferSize = false;
    // Cuts the written file to this many bytes.
    std::optional<std::size_t> truncateTo;

    // Record index of each builder directory and file id.
    std::vector<std::size_t> directoryRecord;
    std::vector<std::size_t> fileRecord;

    // Overwrites an Int32 field of record `index` of a body table.
    void PatchReference(std::size_t index, std::size_t field, std::int32_t value);
    void PatchDirectory(std::size_t index, std::size_t field, std::int32_t value);
    void PatchFile(std::size_t index, std::size_t field, std::int32_t value);
    void PatchClass(std::size_t index, std::size_t field, std::int32_t value);
    std::int32_t DirectoryFieldValue(std::size_t index, std::size_t field) const;
    std::int32_t FileFieldValue(std::size_t index, std::size_t field) const;
};

class ArchiveBuilder {
public:
    static constexpr int NoParent = -1;

    // The table will be `directory`/`tocName` (give the name with its extension).
    ArchiveBuilder(std::string directory, std::string tocName);
    ~ArchiveBuilder();
    ArchiveBuilder(const ArchiveBuilder&) = delete;
    ArchiveBuilder& operator=(const ArchiveBuilder&) = delete;

    const std::string& TocPath() const { return tocPath_; }
    // The real path of a pack data file.
    std::string PackPath(int pack) const;

    // A reference to a new pack data file, created now in the table's
    // directory (or where an absolute name says); returns its pack index.
    int AddPack(std::string name);
    // A reference whose file is not created (nothing can be stored in it).
    int AddReference(std::string name);
    // A reference whose file is not created, though content can be stored
    // for it: kept in memory, for a name that leads to no regular file (a
    // device, or a FIFO made after the table).
    int AddUnstoredPack(std::string name);
    // Appends raw bytes to a pack data file; returns where they start.
    std::int64_t AppendRaw(int pack, std::span<const std::uint8_t> bytes);

    // A directory record; NoParent leaves it unlisted by any other record.
    int AddDirectory(std::string name, int parent = NoParent);
    // A file record in the directory (NoParent: listed by no directory). The
    // content is written to the pack data files now; returns the file's id.
    int AddFile(int directory, std::string name, std::span<const std::uint8_t> content, const FileOptions& options = {});
    // The class table index of a name, added on first use.
    int ClassIndex(std::string_view className);

    // Records ordered so that each directory's children and files are
    // consecutive: unlisted directories first, then breadth-first.
    TocImage Image() const;
    // Closes the pack data files, so nothing more is stored in them, and writes the table.
    void Write(const TocImage& image);
    void Write() { Write(Image()); }

private:
    struct Pack {
        std::string name;
        std::string path;
        std::unique_ptr<Platform::Stream> stream;  // none for a reference without a file
        std::int64_t size = 0;
    };
    struct Directory {
        std::string name;
        int parent;
        std::vector<int> children;
        std::vector<int> files;
    };
    struct File {
        std::string name;
        int directory;
        std::int32_t size;
        std::size_t metadataOffset, metadataSize;
        std::size_t buffersOffset, buffersSize;
    };

    std::string directory_;
    std::string tocPath_;
    std::vector<Pack> packs_;
    std::vector<Directory> directories_;
    std::vector<File> files_;
    std::vector<std::string> classes_;
    Platform::Bytes metadataArea_;
    Platform::Bytes bufferListArea_;
};

}  // namespace Sorvane::Testing
