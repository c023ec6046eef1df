// The file node: name, size, containing directory and re-parenting.
#include "io/virtual_file.h"

#include "io/node_name.h"
#include "io/virtual_directory.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <utility>

namespace Ostrel::IO::FileSystem {

VirtualFile::VirtualFile(std::u16string name, std::int64_t size)
    : name_((ValidateNodeName(name), std::move(name))), size_(size) {}

VirtualFile::~VirtualFile() = default;

std::u16string VirtualFile::FullPath() const {
    if (directory_ == nullptr) return name_;
    std::u16string path = directory_->FullPath();
    AppendPathPart(path, name_);
    return path;
}

std::optional<std::u16string> VirtualFile::DirectoryPath() const {
    if (directory_ == nullptr) return std::nullopt;
    return directory_->FullPath();
}

void VirtualFile::MoveTo(VirtualDirectory* newParent) {
    if (newParent == directory_) return;
    if (directory_ != nullptr) directory_->files_.Remove(this);
    // Not rolled back when the add below fails: the file keeps newParent as its
    // directory without being in its set.
    directory_ = newParent;
    if (newParent != nullptr && !newParent->files_.Add(this)) {
        throw Platform::IOException("Directory: " + Platform::Text::ToUtf8(newParent->FullPath()) +
                                    " already contains a file with the name: " + Platform::Text::ToUtf8(name_));
    }
}

bool VirtualFile::Equals(const VirtualFile& other) const { return Platform::Text::EqualsIgnoreCase(name_, other.name_); }

std::size_t VirtualFile::GetHashCode() const { return Platform::Text::HashIgnoreCase(name_); }

}  // namespace Ostrel::IO::FileSystem
