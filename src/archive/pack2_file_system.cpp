// The pack archive file system: mounting tables of contents and the
// resource-ID index.
#include "archive/pack2_file_system.h"

#include "archive/buffer_info.h"
#include "archive/buffer_reading.h"
#include "archive/directory_ancestry.h"
#include "archive/resource_metadata.h"
#include "archive/shared_ranges.h"
#include "archive/toc_format.h"
#include "numerics/conversions.h"
#include "platform/byte_array.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace Sorvane {

using Ostrel::IO::FileSystem::VirtualDirectory;
using namespace TocFormat;

namespace {

using ByteView = std::span<const std::uint8_t>;

// The count bytes at offset of within, both taken as unsigned; argument out of
// range when they run outside it.
ByteView Range(ByteView within, std::int32_t offset, std::uint64_t count) {
    const std::uint64_t start = static_cast<std::uint32_t>(offset);
    if (start > within.size() || within.size() - start < count) throw Platform::ArgumentOutOfRangeException();
    return within.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

// A table of count records of recordSize bytes.
ByteView Table(ByteView body, std::int32_t offset, std::int32_t count, std::size_t recordSize) {
    return Range(body, offset, std::uint64_t{static_cast<std::uint32_t>(count)} * recordSize);
}

ByteView Record(ByteView table, std::size_t index, std::size_t recordSize) {
    return table.subspan(index * recordSize, recordSize);
}

std::u16string DecodeName(ByteView within, std::int32_t offset, std::int32_t length) {
    const ByteView bytes = Range(within, offset, static_cast<std::uint32_t>(length));
    return Platform::Text::FromUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A name that addresses the whole body from the string block's start; the sum
// wraps as the table's 32-bit arithmetic does.
std::u16string DecodeBodyName(ByteView body, std::int32_t stringOffset, std::int32_t nameOffset,
                              std::int32_t length) {
    return DecodeName(body, Ostrel::Numerics::WrapAdd(stringOffset, nameOffset), length);
}

std::u16string DirectoryName(std::u16string name) {
    for (char16_t& unit : name) {
        if (unit == u'.' || unit == u'\\' || unit == u'/') unit = u'_';
    }
    return name;
}

// One index of a directory record's range, or the list-index error when it
// runs outside a list of size entries.
std::size_t RangeIndex(std::int32_t first, std::int32_t j, std::size_t size) {
    const std::int64_t index = std::int64_t{first} + j;
    if (index < 0 || static_cast<std::uint64_t>(index) >= size) {
        throw Platform::ArgumentOutOfRangeException::ListIndex();
    }
    return static_cast<std::size_t>(index);
}

// The table's body: what its own buffer records yield, in record order. The
// own records lie in the header block; a first pass sums what they yield
// without reading any stored bytes, so the body is allocated once.
Platform::ByteArray ReadBody(Platform::Stream& file, std::span<const std::uint8_t, HeaderBlockSize> headerBlock,
                             const TocHeader& header) {
    const std::uint64_t ownOffset = static_cast<std::uint32_t>(header.tocBufferOffset);
    const std::uint64_t ownSize = static_cast<std::uint32_t>(header.tocBufferSize);
    if (ownOffset + ownSize > HeaderBlockSize) throw Platform::ArgumentOutOfRangeException();
    const ByteView ownRecords = ByteView(headerBlock).subspan(ownOffset, ownSize);

    // Sizing steps over every record by its length, whatever its kind.
    std::int32_t total = 0;
    for (std::size_t position = 0; position < ownRecords.size();) {
        const std::size_t remaining = ownRecords.size() - position;
        if (remaining < 8) throw Platform::ArgumentOutOfRangeException();
        if (remaining < BufferInfoFormat::DecompressedSize + 4) {
            throw Platform::ArgumentOutOfRangeException::ForParameter("length");
        }
        total = Ostrel::Numerics::WrapAdd(total, LoadInt32(ownRecords, position + BufferInfoFormat::DecompressedSize));
        position += BufferInfoFormat::RecordLength(ownRecords[position + BufferInfoFormat::Kind]);
    }
    if (total < 0) throw Platform::OverflowException();

    // A large claimed size costs memory only where stored bytes fill it.
    Platform::ByteArray body(static_cast<std::size_t>(total));
    const std::span<std::uint8_t> bytes = body.Span();
    BufferReader reader;
    std::int64_t output = 0;
    for (std::size_t position = 0; position < ownRecords.size();) {
        const BufferRecord buffer = DecodeBufferRecord(ownRecords.subspan(position));
        position += static_cast<std::size_t>(buffer.length);
        reader.ReadInto(file, buffer, bytes, output, MaxStoredBodyBuffer);
        output += buffer.decompressedSize;
    }
    return body;
}

// Where each table and area lies in the body, checked in this order.
struct TocTables {
    ByteView body;
    std::int32_t stringOffset;
    ByteView strings;
    ByteView directories;
    ByteView files;
    ByteView references;
    ByteView classes;
    ByteView metadataArea;
    ByteView bufferListArea;
};

TocTables LocateTables(ByteView body, const TocHeader& header) {
    TocTables tables{body, header.stringOffset, {}, {}, {}, {}, {}, {}, {}};
    tables.strings = Range(body, header.stringOffset, static_cast<std::uint32_t>(header.stringSize));
    tables.directories = Table(body, header.directoryOffset, header.directoryCount, DirectoryRecordSize);
    tables.files = Table(body, header.fileOffset, header.fileCount, FileRecordSize);
    tables.references = Table(body, header.referenceOffset, header.referenceCount, ReferenceRecordSize);
    tables.classes = Table(body, header.classOffset, header.classCount, ClassRecordSize);
    tables.metadataArea = Range(body, header.metadataOffset, static_cast<std::uint32_t>(header.metadataSize));
    tables.bufferListArea = Range(body, header.bufferListOffset, static_cast<std::uint32_t>(header.bufferListSize));
    return tables;
}

std::size_t RecordCount(ByteView table, std::size_t recordSize) { return table.size() / recordSize; }

SharedRanges::Range Within(ByteView area, ByteView part) {
    return {static_cast<std::size_t>(part.data() - area.data()), part.size()};
}

// The one copy of every block of an area that a file record names inside it.
// Records naming a block outside are left to fail in their turn.
SharedRanges ReferredRanges(const TocTables& tables, ByteView area, std::size_t offsetField, std::size_t sizeField) {
    std::vector<SharedRanges::Range> ranges;
    const std::size_t fileCount = RecordCount(tables.files, FileRecordSize);
    ranges.reserve(fileCount);
    for (std::size_t i = 0; i < fileCount; ++i) {
        const ByteView entry = Record(tables.files, i, FileRecordSize);
        const std::uint64_t start = static_cast<std::uint32_t>(LoadInt32(entry, offsetField));
        const std::uint64_t size = static_cast<std::uint32_t>(LoadInt32(entry, sizeField));
        if (start <= area.size() && area.size() - start >= size) {
            ranges.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(size)});
        }
    }
    return SharedRanges(area, std::move(ranges));
}

// References, classes, directories and files, in that order, each in record
// order. Directories and files are not linked yet.
void DecodeTables(Pack2Toc& toc, const TocTables& tables, const std::string& tocDirectory) {
    const std::size_t referenceCount = RecordCount(tables.references, ReferenceRecordSize);
    toc.References().reserve(referenceCount);
    for (std::size_t i = 0; i < referenceCount; ++i) {
        const ByteView entry = Record(tables.references, i, ReferenceRecordSize);
        const std::u16string name =
            DecodeBodyName(tables.body, tables.stringOffset, LoadInt32(entry, ReferenceField::NameOffset),
                           LoadInt32(entry, ReferenceField::NameLength));
        // An absolute reference name names that file; any other lies beside the table.
        toc.References().emplace_back(Platform::Path::Combine(tocDirectory, Platform::Path::FromText(name)));
    }

    const std::size_t classCount = RecordCount(tables.classes, ClassRecordSize);
    toc.Classes().reserve(classCount);
    for (std::size_t i = 0; i < classCount; ++i) {
        const ByteView entry = Record(tables.classes, i, ClassRecordSize);
        toc.Classes().push_back(DecodeName(tables.strings, LoadInt32(entry, ClassField::NameOffset),
                                           LoadInt32(entry, ClassField::NameLength)));
    }

    const std::size_t directoryCount = RecordCount(tables.directories, DirectoryRecordSize);
    toc.Directories().reserve(directoryCount);
    for (std::size_t i = 0; i < directoryCount; ++i) {
        const ByteView entry = Record(tables.directories, i, DirectoryRecordSize);
        std::u16string name =
            DecodeBodyName(tables.body, tables.stringOffset, LoadInt32(entry, DirectoryField::NameOffset),
                           LoadInt32(entry, DirectoryField::NameLength));
        toc.Directories().push_back(std::make_unique<VirtualDirectory>(DirectoryName(std::move(name))));
    }

    const std::size_t fileCount = RecordCount(tables.files, FileRecordSize);
    const SharedRanges metadataBlocks = ReferredRanges(tables, tables.metadataArea, FileField::MetadataOffset,
                                                       FileField::MetadataSize);
    const SharedRanges bufferLists =
        ReferredRanges(tables, tables.bufferListArea, FileField::BufferOffset, FileField::BufferSize);
    toc.Files().reserve(fileCount);
    for (std::size_t i = 0; i < fileCount; ++i) {
        const ByteView entry = Record(tables.files, i, FileRecordSize);
        std::u16string name =
            DecodeName(tables.strings, LoadInt32(entry, FileField::NameOffset), LoadInt32(entry, FileField::NameLength));
        const ByteView metadata = Range(tables.metadataArea, LoadInt32(entry, FileField::MetadataOffset),
                                        static_cast<std::uint32_t>(LoadInt32(entry, FileField::MetadataSize)));
        const ByteView buffers = Range(tables.bufferListArea, LoadInt32(entry, FileField::BufferOffset),
                                       static_cast<std::uint32_t>(LoadInt32(entry, FileField::BufferSize)));
        toc.Files().push_back(std::make_unique<Pack2File>(std::move(name), LoadInt32(entry, FileField::Size), toc,
                                                          metadataBlocks.View(Within(tables.metadataArea, metadata)),
                                                          bufferLists.View(Within(tables.bufferListArea, buffers))));
    }
}

// Each directory record moves its ranges of directories and files below its
// own directory; directories that no range names go below the table's top.
// A move that would make a directory its own ancestor is refused before it
// happens, so full paths and walks always end.
void LinkTree(const Pack2Toc& toc, ByteView directoryTable, VirtualDirectory& top, const std::string& shownPath) {
    const auto& directories = toc.Directories();
    const auto& files = toc.Files();
    DirectoryAncestry ancestry(directories.size());
    for (std::size_t k = 0; k < directories.size(); ++k) {
        const ByteView entry = Record(directoryTable, k, DirectoryRecordSize);
        VirtualDirectory* parent = directories[k].get();
        const std::int32_t firstSubdirectory = LoadInt32(entry, DirectoryField::FirstSubdirectory);
        const std::int32_t subdirectoryCount = LoadInt32(entry, DirectoryField::SubdirectoryCount);
        for (std::int32_t j = 0; j < subdirectoryCount; ++j) {
            const std::size_t child = RangeIndex(firstSubdirectory, j, directories.size());
            ancestry.Cut(child);
            if (ancestry.Root(k) == child) {
                throw Platform::IOException("Directory cycle in table of contents '" + shownPath + "': '" +
                                            Platform::Text::ToUtf8(directories[child]->Name()) +
                                            "' would contain itself.");
            }
            ancestry.Link(child, k);
            directories[child]->MoveTo(parent);
        }
        const std::int32_t firstFile = LoadInt32(entry, DirectoryField::FirstFile);
        const std::int32_t directoryFileCount = LoadInt32(entry, DirectoryField::FileCount);
        for (std::int32_t j = 0; j < directoryFileCount; ++j) {
            files[RangeIndex(firstFile, j, files.size())]->MoveTo(parent);
        }
    }
    for (const auto& directory : directories) {
        if (directory->Parent() == nullptr) directory->MoveTo(&top);
    }
}

}  // namespace

Pack2FileSystem::Pack2FileSystem() = default;

// Files first, then directories, then the tops they hang under.
Pack2FileSystem::~Pack2FileSystem() {
    resourceFiles_.clear();
    tocs_.clear();
    built_.clear();
    topDirectories_.clear();
}

Pack2File& Pack2FileSystem::GetResourceFile(std::uint64_t id) const {
    const auto found = resourceFiles_.find(id);
    if (found == resourceFiles_.end()) throw Platform::KeyNotFoundException::ForKey(id);
    return *found->second;
}

bool Pack2FileSystem::TryGetResourceFile(std::uint64_t id, Pack2File*& file) const {
    const auto found = resourceFiles_.find(id);
    file = found == resourceFiles_.end() ? nullptr : found->second;
    return file != nullptr;
}

std::int32_t Pack2FileSystem::UnpackBufferInfo(std::span<const std::uint8_t> record, std::int32_t& packIndex,
                                               std::int64_t& offset, std::int32_t& compressedSize,
                                               std::int32_t& decompressedSize,
                                               const Ostrel::Compression::CompressionCodec*& codec) {
    const BufferRecord decoded = DecodeBufferRecord(record);
    packIndex = decoded.packIndex;
    offset = decoded.offset;
    compressedSize = decoded.compressedSize;
    decompressedSize = decoded.decompressedSize;
    codec = decoded.codec;
    return decoded.length;
}

Pack2Toc& Pack2FileSystem::MountTOC(const std::string& path) { return MountTOC(path, path); }

Pack2Toc& Pack2FileSystem::MountTOC(const std::string& path, const std::string& shownPath) {
    // Owned here, so the table is closed however mounting ends.
    const std::unique_ptr<Platform::FileStream> file = Platform::FileStream::OpenRead(path);

    std::array<std::uint8_t, HeaderBlockSize> headerBlock;
    file->ReadExactly(headerBlock);
    const TocHeader header = TocHeader::Read(headerBlock);

    topDirectories_.push_back(std::make_unique<VirtualDirectory>(
        Platform::Path::ToText(Platform::Path::GetFileNameWithoutExtension(path))));
    VirtualDirectory& top = *topDirectories_.back();
    top.MoveTo(&Root());

    const Platform::ByteArray body = ReadBody(*file, headerBlock, header);
    const TocTables tables = LocateTables(body, header);
    built_.push_back(std::make_unique<Pack2Toc>(path));
    Pack2Toc& toc = *built_.back();
    DecodeTables(toc, tables, Platform::Path::GetDirectoryName(path));
    LinkTree(toc, tables.directories, top, shownPath);
    IndexResourceIds(toc);

    tocs_.push_back(&toc);
    return toc;
}

void Pack2FileSystem::IndexResourceIds(const Pack2Toc& toc) {
    for (const auto& entry : toc.Files()) {
        std::unique_ptr<Metadatas::ResourceMetadata> resource;
        if (entry->TryParseMetadata(Metadatas::ResourceMetadata::ClassName, resource)) {
            resourceFiles_[resource->Id()] = entry.get();
        }
    }
}

}  // namespace Sorvane
