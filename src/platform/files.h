// Files, directories and paths of the real file system. Paths are UTF-8 text.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Raises the error kind that matches a failed file operation on path.
[[noreturn]] void ThrowFileError(int errorNumber, const std::string& path);

// A path holding a NUL names no file: the system would take it as the path
// cut at the NUL. Every operation here refuses such a path instead.
bool HoldsNul(std::string_view path);

bool IsDirectory(const std::string& path);
// Creates the directory and its missing parents; an existing one is fine.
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
}  // namespace Path

// Every file below a directory, its subdirectories included, whose name ends
// with the given suffix ignoring case ("*.rmdtoc" is the suffix ".rmdtoc").
// Lazy: the next directory is read only when its files are needed. Order: a
// directory's own files first, then its subdirectories breadth-first; within a
// directory, names in ordinal order ignoring case, so that every machine lists
// alike. Only files are listed: a symbolic link counts as what it points to
// when that is a file, a link to a directory is neither listed nor descended
// into, and a dangling link is skipped.
class FileListing {
public:
    FileListing(std::string root, std::string suffix);
    // The next path (the root as given joined with the path below it), or none.
    std::optional<std::string> Next();

private:
    void ReadDirectory(const std::string& directory);

    std::string suffix_;
    std::deque<std::string> pendingDirectories_;
    std::deque<std::string> pendingFiles_;
    bool started_ = false;
    std::string root_;
};

// Console lines: text, the system's line end, flushed at once.
void WriteLine(std::string_view utf8);
void WriteErrorLine(std::string_view utf8);

// The running program's own name ("Sorvane.CLI" for the tool), if the system
// reports one.
std::optional<std::u16string> ProgramName();

}  // namespace Platform
