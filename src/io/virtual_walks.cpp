// The lazy directory and file walks. Each keeps an explicit stack with one
// cursor per level instead of nesting walks, so a deep tree costs heap, not
// call stack, and each step is constant work per node passed.
#include "io/virtual_walks.h"

#include "io/virtual_directory.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <utility>

namespace Ostrel::IO::FileSystem {

namespace {

// An absent, empty or whitespace-only path means the origin itself; any other path is looked up
// below the origin, and a miss throws.
VirtualDirectory* ResolveStart(VirtualDirectory* origin, const std::optional<std::u16string>& path) {
    if (!path || Platform::Text::IsEmptyOrWhiteSpace(*path)) return origin;
    VirtualDirectory* start = nullptr;
    if (!origin->TryGetDirectory(std::u16string_view(*path), start)) {
        throw Platform::DirectoryNotFoundException("Failed to find directory: " + Platform::Text::ToUtf8(*path));
    }
    return start;
}

[[noreturn]] void ThrowModified() {
    throw Platform::InvalidOperationException(std::string(Platform::Messages::CollectionModified));
}

// A set is read when the walk first reaches it; from then on a change to it
// fails the walk's next step there.
template <typename Node>
Node* NextMember(const ChildSet<Node>& set, std::size_t& next, std::uint64_t& version, bool& started) {
    if (!started) {
        version = set.Version();
        started = true;
    } else if (version != set.Version()) {
        ThrowModified();
    }
    // Empty slots are skipped. Because next moves past the member it returns, the following call
    // resumes after it: with slots A, empty, B, the first call gives A with next 1 and the second
    // gives B with next 3.
    while (next < set.SlotCount()) {
        Node* member = set.At(next++);
        if (member != nullptr) return member;
    }
    return nullptr;
}

}  // namespace

DirectoryWalk::DirectoryWalk(VirtualDirectory* origin, std::optional<std::u16string> path,
                             std::u16string_view pattern, SearchScope scope)
    : origin_(origin), path_(std::move(path)), pattern_(pattern), allLevels_(scope == SearchScope::AllLevels) {}

VirtualDirectory* DirectoryWalk::Next() {
    if (state_ == State::Finished) return nullptr;
    try {
        return Step();
    } catch (...) {
        // A failed step leaves nothing to resume, so later calls return nullptr. The exception
        // passes on unchanged.
        state_ = State::Finished;
        stack_.clear();
        throw;
    }
}

void DirectoryWalk::Restart() {
    state_ = State::NotStarted;
    stack_.clear();
}

VirtualDirectory* DirectoryWalk::Step() {
    if (state_ == State::NotStarted) {
        // The start is resolved here rather than in the constructor, so a bad path throws on the
        // first Next().
        stack_.push_back({ResolveStart(origin_, path_), 0, 0, false});
        state_ = State::Running;
    }
    while (!stack_.empty()) {
        Cursor& top = stack_.back();
        VirtualDirectory* child = NextMember(top.dir->Directories(), top.next, top.version, top.started);
        if (child == nullptr) {
            // This level is done; the parent's cursor resumes where it stopped.
            stack_.pop_back();
            continue;
        }
        // Pre-order: the child first, its own children from the next step on.
        if (allLevels_) stack_.push_back({child, 0, 0, false});
        if (pattern_.Matches(child->Name())) return child;
    }
    state_ = State::Finished;
    return nullptr;
}

FileWalk::FileWalk(VirtualDirectory* origin, std::optional<std::u16string> path, std::u16string_view pattern,
                   SearchScope scope)
    : origin_(origin), path_(std::move(path)), pattern_(pattern), allLevels_(scope == SearchScope::AllLevels) {}

VirtualFile* FileWalk::Next() {
    if (state_ == State::Finished) return nullptr;
    try {
        return Step();
    } catch (...) {
        state_ = State::Finished;
        current_ = nullptr;
        below_.reset();
        throw;
    }
}

void FileWalk::Restart() {
    state_ = State::NotStarted;
    start_ = nullptr;
    current_ = nullptr;
    nextFile_ = 0;
    version_ = 0;
    filesStarted_ = false;
    below_.reset();
}

VirtualFile* FileWalk::Step() {
    if (state_ == State::NotStarted) {
        // start_ is kept for below_, which walks the directories under it.
        start_ = ResolveStart(origin_, path_);
        current_ = start_;
        state_ = State::Running;
    }
    for (;;) {
        while (current_ != nullptr) {
            VirtualFile* file = NextMember(current_->Files(), nextFile_, version_, filesStarted_);
            if (file == nullptr) {
                current_ = nullptr;
            } else if (pattern_.Matches(file->Name())) {
                return file;
            }
        }
        // With TopLevel, the walk ends after the start directory's own files.
        if (!allLevels_) break;
        // Created once, with "*", so every directory under the start is visited in pre-order; the
        // pattern applies only to file names.
        if (!below_) below_.emplace(start_, std::nullopt, u"*", SearchScope::AllLevels);
        current_ = below_->Next();
        if (current_ == nullptr) break;
        // A fresh cursor for the new directory's files, whose version is recorded on its first
        // read.
        nextFile_ = 0;
        filesStarted_ = false;
    }
    state_ = State::Finished;
    below_.reset();
    return nullptr;
}

}  // namespace Ostrel::IO::FileSystem
