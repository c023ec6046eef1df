// The search for files by name below a real directory.
#pragma once

#include "platform/directories.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// A file the listing found, by two names for the same file.
struct ListedFile {
    // The root as given joined with the names below it: the path people read.
    std::string path;
    // The root as the system takes it (formed once, by the system's ordinary
    // rules) joined with the names exactly as the system listed them: the path
    // to open. On Windows a name such as "d." or "AUX" would be changed by the
    // ordinary rules; the extended-length form keeps it. Elsewhere the same as
    // path.
    std::string openPath;
};

// Every file below a directory, its subdirectories included, whose name ends
// with the given suffix ignoring case ("*.rmdtoc" is the suffix ".rmdtoc").
// Lazy: the next directory is read only when its files are needed. Order: a
// directory's own files first, then its subdirectories breadth-first; within a
// directory, names in ordinal order ignoring case, so that every machine lists
// alike. The names are compared and kept as the system gives them.
class FileListing {
public:
    // Reads one directory, named by its path to open.
    using DirectoryReader = std::function<std::vector<DirectoryEntry>(const std::string& directory)>;

    FileListing(std::string root, std::string_view suffix, DirectoryReader reader = ReadDirectory);
    // The next file, or none.
    std::optional<ListedFile> Next();

private:
    void Add(const ListedFile& directory, std::vector<DirectoryEntry> entries);

    std::u16string suffix_;
    DirectoryReader reader_;
    std::deque<ListedFile> pendingDirectories_;
    std::deque<ListedFile> pendingFiles_;
    bool started_ = false;
    std::string root_;
};

}  // namespace Platform
