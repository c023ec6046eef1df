// The virtual file system over pack archives: mounts ".rmdtoc" tables of
// contents into one tree and indexes their files by resource ID.
#pragma once

#include "archive/pack2_file.h"
#include "archive/pack2_toc.h"
#include "compression/compression_codec.h"
#include "io/virtual_file_system.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Sorvane {

class Pack2FileSystem : public Ostrel::IO::FileSystem::VirtualFileSystem {
public:
    Pack2FileSystem();
    ~Pack2FileSystem() override;

    // Mounts the table of contents at path (a real file system path) below a
    // directory named after its file name without extension, directly below
    // the root. A mount that fails keeps what it had done: its top directory
    // stays in the tree and IDs already indexed stay indexed; only Tocs() is
    // unchanged. The ".rmdtoc" file is closed in every case.
    Pack2Toc& MountTOC(const std::string& path);
    // The same, for a table opened by one path and shown by another: messages
    // of the mount name the table by shownPath, as people read it, while the
    // table and the pack data files it names are opened by path.
    Pack2Toc& MountTOC(const std::string& path, const std::string& shownPath);

    // The tables mounted successfully, in mount order.
    const std::vector<Pack2Toc*>& Tocs() const { return tocs_; }

    // Resource ID to file; a file indexed later under the same ID replaces
    // the earlier one, across tables.
    const std::unordered_map<std::uint64_t, Pack2File*>& ResourceFiles() const { return resourceFiles_; }
    // The file of that ID; KeyNotFoundException naming the ID when none.
    Pack2File& GetResourceFile(std::uint64_t id) const;
    bool TryGetResourceFile(std::uint64_t id, Pack2File*& file) const;

    // Decodes the buffer record at the start of `record` (which may run on to
    // the end of its list) and returns the record's length in bytes: the
    // decoder of buffer_info.h, in the form of separate results. Sizes and
    // offset are reported as stored, unchecked; `codec` is one of the shared
    // codec instances.
    static std::int32_t UnpackBufferInfo(std::span<const std::uint8_t> record, std::int32_t& packIndex,
                                         std::int64_t& offset, std::int32_t& compressedSize,
                                         std::int32_t& decompressedSize,
                                         const Ostrel::Compression::CompressionCodec*& codec);

private:
    // Sets each file that has a resource record at its ID, replacing any file there.
    void IndexResourceIds(const Pack2Toc& toc);

    // Every table ever built and every top directory ever made, failed mounts
    // included: their nodes may be in the tree or the index.
    std::vector<std::unique_ptr<Pack2Toc>> built_;
    std::vector<std::unique_ptr<Ostrel::IO::FileSystem::VirtualDirectory>> topDirectories_;
    std::vector<Pack2Toc*> tocs_;
    std::unordered_map<std::uint64_t, Pack2File*> resourceFiles_;
};

}  // namespace Sorvane
