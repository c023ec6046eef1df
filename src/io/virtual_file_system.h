// The base of a virtual file system: an in-memory tree under a root whose name
// is empty. Includes the whole tree API.
#pragma once

#include "io/name_pattern.h"
#include "io/virtual_directory.h"
#include "io/virtual_file.h"
#include "io/virtual_walks.h"

namespace Ostrel::IO::FileSystem {

class VirtualFileSystem {
public:
    VirtualFileSystem() = default;
    virtual ~VirtualFileSystem() = default;
    VirtualFileSystem(const VirtualFileSystem&) = delete;
    VirtualFileSystem& operator=(const VirtualFileSystem&) = delete;

    VirtualDirectory& Root() { return root_; }
    const VirtualDirectory& Root() const { return root_; }

private:
    VirtualDirectory root_;
};

}  // namespace Ostrel::IO::FileSystem
