// Lazy walks over the virtual tree: the directories or files below a start
// directory whose names match a pattern, depth-first in pre-order.
#pragma once

#include "io/name_pattern.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::IO::FileSystem {

class VirtualDirectory;
class VirtualFile;

// Any value other than AllLevels acts as TopLevel.
enum class SearchScope : int { TopLevel = 0, AllLevels = 1 };

// range-for over a walk: for (VirtualFile* file : directory.EnumerateFiles(...)).
template <typename Walk, typename Node>
class WalkIterator {
public:
    using value_type = Node*;
    using difference_type = std::ptrdiff_t;

    WalkIterator() = default;
    WalkIterator(Walk* walk) : walk_(walk), current_(walk->Next()) {}
    Node* operator*() const { return current_; }
    WalkIterator& operator++() {
        current_ = walk_->Next();
        return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const WalkIterator& it, std::default_sentinel_t) { return it.current_ == nullptr; }

private:
    Walk* walk_ = nullptr;
    Node* current_ = nullptr;
};

// Nothing happens until the first Next(), which resolves the start directory
// (DirectoryNotFoundException "Failed to find directory: <path>" there). Next()
// returns nullptr at the end. A step that fails ends the walk: later steps
// return nullptr. A copy of a walk that has not started is a fresh walk, and
// begin() starts the walk afresh, so every loop over it sees the whole tree.
// Memory grows with the depth of the tree, not with its size.
class DirectoryWalk {
public:
    DirectoryWalk(VirtualDirectory* origin, std::optional<std::u16string> path, std::u16string_view pattern,
                  SearchScope scope);

    VirtualDirectory* Next();

    WalkIterator<DirectoryWalk, VirtualDirectory> begin() {
        Restart();
        return {this};
    }
    std::default_sentinel_t end() const { return {}; }

private:
    // One level of the walk: the child directories of dir, from place next on.
    struct Cursor {
        VirtualDirectory* dir;
        std::size_t next;
        std::uint64_t version;
        bool started;
    };
    enum class State : std::uint8_t { NotStarted, Running, Finished };

    VirtualDirectory* Step();
    void Restart();

    VirtualDirectory* origin_;
    std::optional<std::u16string> path_;
    NamePattern pattern_;
    bool allLevels_;
    State state_ = State::NotStarted;
    std::vector<Cursor> stack_;
};

// A start directory's own matching files first, then, with AllLevels, the
// matching files of every directory below it in pre-order.
class FileWalk {
public:
    FileWalk(VirtualDirectory* origin, std::optional<std::u16string> path, std::u16string_view pattern,
             SearchScope scope);

    VirtualFile* Next();

    WalkIterator<FileWalk, VirtualFile> begin() {
        Restart();
        return {this};
    }
    std::default_sentinel_t end() const { return {}; }

private:
    enum class State : std::uint8_t { NotStarted, Running, Finished };

    VirtualFile* Step();
    void Restart();

    VirtualDirectory* origin_;
    std::optional<std::u16string> path_;
    NamePattern pattern_;
    bool allLevels_;
    State state_ = State::NotStarted;
    VirtualDirectory* start_ = nullptr;
    // The directory whose files are being read, with the cursor in its set.
    VirtualDirectory* current_ = nullptr;
    std::size_t nextFile_ = 0;
    std::uint64_t version_ = 0;
    bool filesStarted_ = false;
    std::optional<DirectoryWalk> below_;  // every directory under start_, once its own files are done
};

}  // namespace Ostrel::IO::FileSystem
