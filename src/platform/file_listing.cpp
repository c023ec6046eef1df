/*
 * Walks a directory tree lazily. Next reads one pending directory at a time through the reader
 * until some file is queued; Add sorts that directory's entries, drops files without the suffix
 * and queues files and subdirectories in two first-in-first-out queues. All of a directory's files
 * are returned before the next directory is read.
 */
#include "platform/file_listing.h"

#include "platform/system_paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Platform {

// The suffix is made UTF-16 once, the form every name's key takes.
FileListing::FileListing(std::string root, std::string_view suffix, DirectoryReader reader)
    : suffix_(Text::FromUtf8(suffix)), reader_(std::move(reader)), root_(std::move(root)) {}

void FileListing::Add(const ListedFile& directory, std::vector<DirectoryEntry> entries) {
    struct Keyed {
        std::u16string key;  // the name as text, which the order and the suffix compare
        DirectoryEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (DirectoryEntry& entry : entries) {
#ifdef _WIN32
        std::u16string key = entry.name;
#else
        std::u16string key = Text::FromUtf8(entry.name);
#endif
        keyed.push_back({std::move(key), std::move(entry)});
    }
    // Ordinal order of the upper-cased names.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const std::size_t n = std::min(a.key.size(), b.key.size());
        for (std::size_t i = 0; i < n; ++i) {
            const char16_t x = Text::ToUpperInvariant(a.key[i]);
            const char16_t y = Text::ToUpperInvariant(b.key[i]);
            if (x != y) return x < y;
        }
        // Of two names equal up to the shorter, the shorter comes first: "A" < "AB" < "b".
        if (a.key.size() != b.key.size()) return a.key.size() < b.key.size();
        // Names differing only in case keep a fixed order by their raw form: "A.rmdtoc" before
        // "a.rmdtoc".
        return a.entry.name < b.entry.name;
    });
    for (const Keyed& item : keyed) {
        // Subdirectories are kept whatever their name; only files must end with the suffix.
        const bool wanted = item.entry.isDirectory || Text::EndsWithIgnoreCase(item.key, suffix_);
        if (!wanted) continue;
        const std::string name = Path::FromSystem(item.entry.name);
        ListedFile child{Path::Join(directory.path, name), Path::Join(directory.openPath, name)};
        (item.entry.isDirectory ? pendingDirectories_ : pendingFiles_).push_back(std::move(child));
    }
}

std::optional<ListedFile> FileListing::Next() {
    if (!started_) {
        started_ = true;
        // An empty root names no directory; the reader refuses it as it is.
        const std::string openRoot = root_.empty() ? root_ : Path::FromSystem(SystemPathOf(root_));
        // Queued on the first call only, so building a listing reads nothing from disk.
        pendingDirectories_.push_back({root_, openRoot});
    }
    while (pendingFiles_.empty()) {
        if (pendingDirectories_.empty()) return std::nullopt;
        const ListedFile directory = std::move(pendingDirectories_.front());
        pendingDirectories_.pop_front();
        // Errors the reader raises pass out of Next.
        Add(directory, reader_(directory.openPath));
    }
    ListedFile file = std::move(pendingFiles_.front());
    pendingFiles_.pop_front();
    return file;
}

}  // namespace Platform
