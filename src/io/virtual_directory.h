// The directory node of the virtual tree: a name, a parent and two sets of
// children (directories and files), with path lookup and lazy enumeration.
#pragma once

#include "io/child_set.h"
#include "io/virtual_file.h"
#include "io/virtual_walks.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Ostrel::IO::FileSystem {

// The tree does not own its nodes: whoever creates a node keeps it alive as
// long as it is attached anywhere.
class VirtualDirectory {
public:
    // A root: name "", not validated.
    VirtualDirectory();
    // Validates the name (see node_name.h); nothing is made when that fails.
    explicit VirtualDirectory(std::u16string name);
    VirtualDirectory(const VirtualDirectory&) = delete;
    VirtualDirectory& operator=(const VirtualDirectory&) = delete;

    const std::u16string& Name() const { return name_; }
    // nullptr for a root or a node not attached yet.
    VirtualDirectory* Parent() const { return parent_; }

    // Child directories and files in set order; iterate with range-for
    // (yields pointers) or use Find(name) for a lookup ignoring case.
    const ChildSet<VirtualDirectory>& Directories() const { return directories_; }
    const ChildSet<VirtualFile>& Files() const { return files_; }

    // The names from the top-level directory down, joined with the system's
    // separator; the root's empty name adds nothing.
    std::u16string FullPath() const;

    // Leaves the current parent and joins newParent's directories (nullptr
    // detaches). When newParent already holds a directory of that name,
    // ignoring case, fails with an IOException and the node is left recording
    // newParent while being in no set.
    void MoveTo(VirtualDirectory* newParent);

    // Follows a relative path of names separated by '\' or '/' (empty parts
    // skipped). False, with directory nullptr, when a name is not found or the
    // path is missing or blank. Raises nothing.
    bool TryGetDirectory(std::optional<std::u16string_view> path, VirtualDirectory*& directory);

    // Lazy walks; see virtual_walks.h. A missing or blank path starts here.
    DirectoryWalk EnumerateDirectories(std::optional<std::u16string> path, std::u16string pattern, SearchScope scope);
    FileWalk EnumerateFiles(std::optional<std::u16string> path, std::u16string pattern, SearchScope scope);

    std::u16string ToString() const { return name_; }
    // Both directories, names equal ignoring case; the parent plays no part.
    bool Equals(const VirtualDirectory& other) const;
    std::size_t GetHashCode() const;

private:
    friend class VirtualFile;

    ChildSet<VirtualDirectory> directories_;
    ChildSet<VirtualFile> files_;
    VirtualDirectory* parent_ = nullptr;
    const std::u16string name_;
};

}  // namespace Ostrel::IO::FileSystem
