// The pack archive file system: mounting tables of contents and the
// resource-ID index.
#include "archive/pack2_file_system.h"

#include "archive/buffer_reading.h"
#include "archive/directory_ancestry.h"
#include "archive/resource_metadata.h"
#include "archive/toc_format.h"
#include "numerics/conversions.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Sorvane {

using Ostrel::IO::FileSystem::VirtualDirectory;
using namespace TocFormat;

namespace {

using ByteView = std::span<const std::uint8_t>;

struct FreeMemory {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};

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

std::size_t CountOf(std::int32_t count) { return static_cast<std::uint32_t>(count); }

// One index of a directory record's range, or the list-index error when it
// runs outside a list of size entries.
std::size_t RangeIndex(std::int32_t first, std::int32_t j, std::size_t size) {
    const std::int64_t index = std::int64_t{first} + j;
    if (index < 0 || static_cast<std::uint64_t>(index) >= size) {
        throw Platform::ArgumentOutOfRangeException::ListIndex();
    }
    return static_cast<std::size_t>(index);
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

Pack2Toc& Pack2FileSystem::MountTOC(const std::string& path) {
    // Owned here, so the table is closed however mounting ends.
    const std::unique_ptr<Platform::FileStream> file = Platform::FileStream::OpenRead(path);

    std::array<std::uint8_t, HeaderBlockSize> headerBlock;
    file->ReadExactly(headerBlock);
    const TocHeader header = TocHeader::Read(headerBlock);

    const std::string tocDirectory = Platform::Path::GetDirectoryName(path);
    topDirectories_.push_back(std::make_unique<VirtualDirectory>(
        Platform::Text::FromUtf8(Platform::Path::GetFileNameWithoutExtension(path))));
    VirtualDirectory& top = *topDirectories_.back();
    top.MoveTo(&Root());

    // The table's own buffer records, inside the header block.
    const std::uint64_t ownOffset = static_cast<std::uint32_t>(header.tocBufferOffset);
    const std::uint64_t ownSize = static_cast<std::uint32_t>(header.tocBufferSize);
    if (ownOffset + ownSize > HeaderBlockSize) throw Platform::ArgumentOutOfRangeException();
    const ByteView ownRecords = ByteView(headerBlock).subspan(ownOffset, ownSize);

    // Sizing pass: the body's length without reading any stored bytes.
    std::int32_t total = 0;
    for (std::size_t position = 0; position < ownRecords.size();) {
        const std::size_t remaining = ownRecords.size() - position;
        if (remaining < 8) throw Platform::ArgumentOutOfRangeException();
        if (remaining < 12) throw Platform::ArgumentOutOfRangeException::ForParameter("length");
        total = Ostrel::Numerics::WrapAdd(total, LoadInt32(ownRecords, position + 8));
        position += 16 + 8 * std::size_t{ownRecords[position] & 0x0Fu};
    }
    if (total < 0) throw Platform::OverflowException();

    // The body starts as zeros that the system hands out untouched, so a
    // large claimed size costs memory only where stored bytes fill it.
    const auto bodyLength = static_cast<std::size_t>(total);
    const std::unique_ptr<std::uint8_t, FreeMemory> bodyStorage(
        static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(bodyLength, 1), 1)));
    if (bodyStorage == nullptr) throw std::bad_alloc();
    const std::span<std::uint8_t> bodyBytes(bodyStorage.get(), bodyLength);
    BufferReader reader;
    std::int64_t output = 0;
    for (std::size_t position = 0; position < ownRecords.size();) {
        const BufferRecord buffer = DecodeBufferRecord(ownRecords.subspan(position));
        position += static_cast<std::size_t>(buffer.length);
        reader.ReadInto(*file, buffer, bodyBytes, output, MaxStoredBodyBuffer);
        output += buffer.decompressedSize;
    }
    const ByteView body = bodyBytes;

    const ByteView strings = Range(body, header.stringOffset, static_cast<std::uint32_t>(header.stringSize));
    built_.push_back(std::make_unique<Pack2Toc>(path));
    Pack2Toc& toc = *built_.back();
    const ByteView directoryTable = Table(body, header.directoryOffset, header.directoryCount, DirectoryRecordSize);
    const ByteView fileTable = Table(body, header.fileOffset, header.fileCount, FileRecordSize);
    const ByteView referenceTable = Table(body, header.referenceOffset, header.referenceCount, ReferenceRecordSize);
    const ByteView classTable = Table(body, header.classOffset, header.classCount, ClassRecordSize);
    const ByteView metadataArea = Range(body, header.metadataOffset, static_cast<std::uint32_t>(header.metadataSize));
    const ByteView bufferListArea =
        Range(body, header.bufferListOffset, static_cast<std::uint32_t>(header.bufferListSize));

    const std::size_t referenceCount = CountOf(header.referenceCount);
    toc.References().reserve(referenceCount);
    for (std::size_t i = 0; i < referenceCount; ++i) {
        const ByteView entry = Record(referenceTable, i, ReferenceRecordSize);
        const std::u16string name = DecodeBodyName(body, header.stringOffset, LoadInt32(entry, ReferenceField::NameOffset),
                                                   LoadInt32(entry, ReferenceField::NameLength));
        // An absolute reference name names that file; any other lies beside the table.
        toc.References().emplace_back(Platform::Path::Combine(tocDirectory, Platform::Text::ToUtf8(name)));
    }

    const std::size_t classCount = CountOf(header.classCount);
    toc.Classes().reserve(classCount);
    for (std::size_t i = 0; i < classCount; ++i) {
        const ByteView entry = Record(classTable, i, ClassRecordSize);
        toc.Classes().push_back(
            DecodeName(strings, LoadInt32(entry, ClassField::NameOffset), LoadInt32(entry, ClassField::NameLength)));
    }

    const std::size_t directoryCount = CountOf(header.directoryCount);
    toc.Directories().reserve(directoryCount);
    for (std::size_t i = 0; i < directoryCount; ++i) {
        const ByteView entry = Record(directoryTable, i, DirectoryRecordSize);
        std::u16string name = DecodeBodyName(body, header.stringOffset, LoadInt32(entry, DirectoryField::NameOffset),
                                             LoadInt32(entry, DirectoryField::NameLength));
        toc.Directories().push_back(std::make_unique<VirtualDirectory>(DirectoryName(std::move(name))));
    }

    const std::size_t fileCount = CountOf(header.fileCount);
    toc.Files().reserve(fileCount);
    for (std::size_t i = 0; i < fileCount; ++i) {
        const ByteView entry = Record(fileTable, i, FileRecordSize);
        std::u16string name =
            DecodeName(strings, LoadInt32(entry, FileField::NameOffset), LoadInt32(entry, FileField::NameLength));
        const ByteView metadata = Range(metadataArea, LoadInt32(entry, FileField::MetadataOffset),
                                        static_cast<std::uint32_t>(LoadInt32(entry, FileField::MetadataSize)));
        const ByteView buffers = Range(bufferListArea, LoadInt32(entry, FileField::BufferOffset),
                                       static_cast<std::uint32_t>(LoadInt32(entry, FileField::BufferSize)));
        toc.Files().push_back(std::make_unique<Pack2File>(std::move(name), LoadInt32(entry, FileField::Size), toc,
                                                          Platform::Bytes(metadata.begin(), metadata.end()),
                                                          Platform::Bytes(buffers.begin(), buffers.end())));
    }

    // Linking. A move that would make a directory its own ancestor is refused
    // before it happens, so full paths and walks always end.
    const auto& directories = toc.Directories();
    const auto& files = toc.Files();
    DirectoryAncestry ancestry(directories.size());
    for (std::size_t k = 0; k < directoryCount; ++k) {
        const ByteView entry = Record(directoryTable, k, DirectoryRecordSize);
        VirtualDirectory* parent = directories[k].get();
        const std::int32_t firstSubdirectory = LoadInt32(entry, DirectoryField::FirstSubdirectory);
        const std::int32_t subdirectoryCount = LoadInt32(entry, DirectoryField::SubdirectoryCount);
        for (std::int32_t j = 0; j < subdirectoryCount; ++j) {
            const std::size_t child = RangeIndex(firstSubdirectory, j, directories.size());
            ancestry.Cut(child);
            if (ancestry.Root(k) == child) {
                throw Platform::IOException("Directory cycle in table of contents '" + path + "': '" +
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

    for (const auto& entry : files) {
        std::unique_ptr<Metadatas::ResourceMetadata> resource;
        if (entry->TryParseMetadata(Metadatas::ResourceMetadata::ClassName, resource)) {
            resourceFiles_[resource->Id()] = entry.get();
        }
    }

    tocs_.push_back(&toc);
    return toc;
}

}  // namespace Sorvane
