// The abstract file node of the virtual tree: a validated name, a size and the
// directory that holds it; subclasses supply the content.
#pragma once

#include "platform/byte_array.h"
#include "platform/stream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Ostrel::IO::FileSystem {

class VirtualDirectory;

class VirtualFile {
public:
    virtual ~VirtualFile();
    VirtualFile(const VirtualFile&) = delete;
    VirtualFile& operator=(const VirtualFile&) = delete;

    const std::u16string& Name() const { return name_; }
    // The containing directory; nullptr when the file is in none.
    VirtualDirectory* Directory() const { return directory_; }
    std::int64_t Size() const { return size_; }

    // The directory's full path joined with Name, or Name alone.
    std::u16string FullPath() const;
    // The directory's full path; none when the file is in no directory.
    std::optional<std::u16string> DirectoryPath() const;

    // Leaves the current directory and joins newParent's files (nullptr
    // detaches). When newParent already holds a file of that name, ignoring
    // case, fails with an IOException and the file is left recording newParent
    // while being in no set.
    void MoveTo(VirtualDirectory* newParent);

    // The whole content.
    virtual Platform::ByteArray ReadAllBytes() = 0;

    std::u16string ToString() const { return name_; }
    // Both files, names equal ignoring case; the directory plays no part.
    bool Equals(const VirtualFile& other) const;
    std::size_t GetHashCode() const;

protected:
    // Validates the name (see node_name.h); nothing is made when that fails.
    VirtualFile(std::u16string name, std::int64_t size);

private:
    VirtualDirectory* directory_ = nullptr;
    const std::u16string name_;
    const std::int64_t size_;
};

}  // namespace Ostrel::IO::FileSystem
