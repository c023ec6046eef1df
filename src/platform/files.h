// Files, directories and paths of the real file system. Paths are UTF-8 text.
// On Windows, where a name is any sequence of UTF-16 units, a name that is not
// valid UTF-16 keeps its unpaired surrogates in generalized UTF-8
// (Text::ToWtf8): every name the system gives reaches it again unchanged.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// A name or path as the system holds it: UTF-16 on Windows, bytes elsewhere.
#ifdef _WIN32
using SystemString = std::u16string;
#else
using SystemString = std::string;
#endif

// Raises the error kind that matches a failed file operation on path.
[[noreturn]] void ThrowFileError(int errorNumber, const std::string& path);

// A path holding a NUL names no file: the system would take it as the path
// cut at the NUL. Every operation here refuses such a path instead.
bool HoldsNul(std::string_view path);

bool IsDirectory(const std::string& path);
// Creates the directory and its missing parents; an existing one is fine. A
// path longer than the system takes is refused before anything is created.
void CreateDirectories(const std::string& path);

namespace Path {
#ifdef _WIN32
inline constexpr char Separator = '\\';
#else
inline constexpr char Separator = '/';
#endif
bool IsSeparator(char c);
// The first part when the second is empty, the second when the first is, else
// both with one separator between them (none added after a trailing one).
std::string Join(std::string_view first, std::string_view second);
// Whether the path starts at a root ("/x"; on Windows also "\x" and "C:...").
bool IsRooted(std::string_view path);
// As Join, except that a rooted second part stands alone.
std::string Combine(std::string_view first, std::string_view second);
// Everything before the last separator; "" when there is none.
std::string GetDirectoryName(std::string_view path);
std::string GetFileName(std::string_view path);
std::string GetFileNameWithoutExtension(std::string_view path);
// The absolute path with no "." or ".." parts, as messages show it.
std::string GetFullPath(std::string_view path);

// A path as the system takes it, and back.
SystemString ToSystem(std::string_view path);
std::string FromSystem(std::basic_string_view<SystemString::value_type> name);
// A path as text (UTF-16) for the virtual file system's names, and back: the
// exact units on Windows; elsewhere, where names are bytes, decoded as UTF-8.
std::u16string ToText(std::string_view path);
std::string FromText(std::u16string_view text);
}  // namespace Path

// One entry of a directory, named as the system names it.
struct DirectoryEntry {
    SystemString name;
    bool isDirectory = false;
};

// The files and subdirectories of one real directory, in the system's order.
// Only entries that lead to a file or are a directory of their own are given:
// a link counts as what it points to when that is a file; a link to a
// directory (on Windows any reparse point that is a directory: symbolic links
// and junctions) is left out, since it could lead back up the tree; so is a
// dangling link. A directory that is missing fails with the
// directory-not-found error.
std::vector<DirectoryEntry> ReadDirectory(const std::string& directory);

// Every file below a directory, its subdirectories included, whose name ends
// with the given suffix ignoring case ("*.rmdtoc" is the suffix ".rmdtoc").
// Lazy: the next directory is read only when its files are needed. Order: a
// directory's own files first, then its subdirectories breadth-first; within a
// directory, names in ordinal order ignoring case, so that every machine lists
// alike. The names are compared and kept as the system gives them.
class FileListing {
public:
    using DirectoryReader = std::function<std::vector<DirectoryEntry>(const std::string& directory)>;

    FileListing(std::string root, std::string_view suffix, DirectoryReader reader = ReadDirectory);
    // The next path (the root as given joined with the path below it), or none.
    std::optional<std::string> Next();

private:
    void Add(const std::string& directory, std::vector<DirectoryEntry> entries);

    std::u16string suffix_;
    DirectoryReader reader_;
    std::deque<std::string> pendingDirectories_;
    std::deque<std::string> pendingFiles_;
    bool started_ = false;
    std::string root_;
};

// The running program's own name ("Sorvane.CLI" for the tool), if the system
// reports one.
std::optional<std::u16string> ProgramName();

}  // namespace Platform
