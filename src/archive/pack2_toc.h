// What one mounted table of contents yielded. It owns the directory and file
// nodes it built: the virtual tree only refers to them.
#pragma once

#include "archive/pack_reference.h"
#include "io/virtual_directory.h"

#include <memory>
#include <string>
#include <vector>

namespace Sorvane {

class Pack2File;

class Pack2Toc {
public:
    explicit Pack2Toc(std::string filePath);
    ~Pack2Toc();
    Pack2Toc(const Pack2Toc&) = delete;
    Pack2Toc& operator=(const Pack2Toc&) = delete;

    // The ".rmdtoc" path as given to mounting.
    const std::string& FilePath() const { return filePath_; }

    // In the order of the table's records. Mounting fills them.
    std::vector<std::unique_ptr<Ostrel::IO::FileSystem::VirtualDirectory>>& Directories() { return directories_; }
    const std::vector<std::unique_ptr<Ostrel::IO::FileSystem::VirtualDirectory>>& Directories() const {
        return directories_;
    }
    std::vector<std::unique_ptr<Pack2File>>& Files() { return files_; }
    const std::vector<std::unique_ptr<Pack2File>>& Files() const { return files_; }
    // Indexed by a buffer record's pack index.
    std::vector<PackReference>& References() { return references_; }
    const std::vector<PackReference>& References() const { return references_; }
    // Metadata class names, indexed by a metadata entry's class index.
    std::vector<std::u16string>& Classes() { return classes_; }
    const std::vector<std::u16string>& Classes() const { return classes_; }

private:
    std::string filePath_;
    std::vector<std::unique_ptr<Ostrel::IO::FileSystem::VirtualDirectory>> directories_;
    std::vector<std::unique_ptr<Pack2File>> files_;
    std::vector<PackReference> references_;
    std::vector<std::u16string> classes_;
};

}  // namespace Sorvane
