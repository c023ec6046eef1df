// The directory node: full paths, re-parenting and path lookup. Paths are
// built without recursion so that very deep trees cost no stack.
#include "io/virtual_directory.h"

#include "io/node_name.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <utility>
#include <vector>

namespace Ostrel::IO::FileSystem {

namespace {

// Both separators are accepted on input, whatever separator FullPath writes.
bool IsPathSeparator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

}  // namespace

VirtualDirectory::VirtualDirectory() = default;

// The comma operator validates before moving the name in; when validation throws, no object
// exists.
VirtualDirectory::VirtualDirectory(std::u16string name) : name_((ValidateNodeName(name), std::move(name))) {}

// Collects the chain from this node up to the root, reserving each name plus one separator, then
// appends top-down. For root "", child "a", grandchild "b" the chain is b, a, root, and the result
// is "a", the separator, then "b".
std::u16string VirtualDirectory::FullPath() const {
    std::vector<const VirtualDirectory*> chain;
    std::size_t length = 0;
    for (const VirtualDirectory* at = this; at != nullptr; at = at->parent_) {
        chain.push_back(at);
        length += at->name_.size() + 1;
    }
    std::u16string path;
    path.reserve(length);
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) AppendPathPart(path, (*at)->name_);
    return path;
}

// Returning early when the parent is unchanged means a move into the current parent neither
// removes the node nor raises the duplicate-name error.
void VirtualDirectory::MoveTo(VirtualDirectory* newParent) {
    if (newParent == parent_) return;
    if (parent_ != nullptr) parent_->directories_.Remove(this);
    // Not rolled back when the add below fails: the node keeps newParent as its
    // parent without being in its set.
    parent_ = newParent;
    if (newParent != nullptr && !newParent->directories_.Add(this)) {
        throw Platform::IOException("Directory: " + Platform::Text::ToUtf8(newParent->FullPath()) +
                                    " already contains a directory with the name: " + Platform::Text::ToUtf8(name_));
    }
}

// Runs of separators are skipped, so "x//y/" visits x then y. A path made only of separators finds
// no name and succeeds with this directory itself.
bool VirtualDirectory::TryGetDirectory(std::optional<std::u16string_view> path, VirtualDirectory*& directory) {
    directory = nullptr;
    if (!path || Platform::Text::IsEmptyOrWhiteSpace(*path)) return false;
    const std::u16string_view text = *path;
    VirtualDirectory* at = this;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (IsPathSeparator(text[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !IsPathSeparator(text[end])) ++end;
        // The lookup ignores case; a missing name leaves directory as the nullptr set on entry.
        at = at->directories_.Find(text.substr(pos, end - pos));
        if (at == nullptr) return false;
        pos = end;
    }
    directory = at;
    return true;
}

DirectoryWalk VirtualDirectory::EnumerateDirectories(std::optional<std::u16string> path, std::u16string pattern,
                                                     SearchScope scope) {
    return DirectoryWalk(this, std::move(path), pattern, scope);
}

FileWalk VirtualDirectory::EnumerateFiles(std::optional<std::u16string> path, std::u16string pattern,
                                          SearchScope scope) {
    return FileWalk(this, std::move(path), pattern, scope);
}

// Only the names count, so same-named directories under different parents compare equal, matching
// GetHashCode's case-ignoring name hash.
bool VirtualDirectory::Equals(const VirtualDirectory& other) const {
    return Platform::Text::EqualsIgnoreCase(name_, other.name_);
}

std::size_t VirtualDirectory::GetHashCode() const { return Platform::Text::HashIgnoreCase(name_); }

}  // namespace Ostrel::IO::FileSystem
