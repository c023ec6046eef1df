/*
 * Turns UTF-8 paths into the form the system takes, checks them, and raises the runtime-style
 * exceptions when an operation fails. On Windows, SystemPathOf runs a path through SystemFullPath
 * and the extended-length form; elsewhere the bytes stay as given. IsTooLong and IsDirectoryAt
 * then look at that form, and callers refuse a path or throw through ThrowFileError before
 * touching it. ReadDirectory lists one directory and leaves out links that could loop. FileListing
 * drives a breadth-first walk over any DirectoryReader using two queues. The Path functions only
 * work on the text and do not touch the disk, except GetFullPath.
 */
#include "platform/files.h"

#include "platform/errors.h"
#include "platform/system_paths.h"
#include "platform/text.h"
#include "platform/windows_paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace Platform {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The system's own full path: absolute, "/" turned into "\", "." and ".."
// resolved, and each name as the system would take it in an ordinary path
// (a device name as the device, trailing dots and spaces dropped where it
// drops them). Empty when the system cannot form one.
std::u16string SystemFullPath(std::string_view path) {
    // A path that already starts with "\\?\" is returned unchanged, with no normalising.
    const std::u16string units = Text::FromWtf8(path);
    // "\\?\" says: exactly this path.
    if (WindowsPath::IsDevicePath(units)) return units;
    // On Windows wchar_t is 16 bits, so the UTF-16 units can be read as wide characters.
    const auto* text = reinterpret_cast<const wchar_t*>(units.c_str());
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(text, static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(text, static_cast<DWORD>(full.size()), full.data(), nullptr);
        // If the second call still reports too small, no full path is formed.
        if (length >= full.size()) return {};
    }
    return std::u16string(full.begin(), full.begin() + length);
}

// The C runtime's error number for a system error, so that every failure
// reads as the runtime's own do.
int ErrorNumberOf(DWORD error) {
    // Codes not listed here become EIO, which ThrowFileError reports as a plain IOException
    // carrying the strerror text.
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return EINVAL;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}
#endif

}  // namespace

// Messages name the full path. For ENOENT the parent decides the kind: for "a/b/c.txt" with "a/b"
// missing, the result is DirectoryNotFoundException. A bare name has an empty parent and gives
// FileNotFoundException.
void ThrowFileError(int errorNumber, const std::string& path) {
    const std::string full = Path::GetFullPath(path);
    switch (errorNumber) {
        case ENOENT: {
            const std::string parent = Path::GetDirectoryName(full);
            if (!parent.empty() && !IsDirectory(parent)) {
                throw DirectoryNotFoundException("Could not find a part of the path '" + full + "'.");
            }
            throw FileNotFoundException("Could not find file '" + full + "'.");
        }
        case ENOTDIR:
            throw DirectoryNotFoundException("Could not find a part of the path '" + full + "'.");
        case EACCES:
        case EPERM:
        case EISDIR:
            throw UnauthorizedAccessException("Access to the path '" + full + "' is denied.");
        default:
            throw IOException(std::string(std::strerror(errorNumber)) + " : '" + full + "'");
    }
}

bool HoldsNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

#ifdef _WIN32
// SystemFullPath returns empty when it fails, so that case is tested first.
std::wstring ExtendedPath(const std::string& path) {
    const std::u16string full = SystemFullPath(path);
    // A path the system makes no full path of goes as it is, to fail in the system's own words.
    const std::u16string form = full.empty() ? Text::FromWtf8(path) : WindowsPath::ToExtendedLength(full);
    return std::wstring(form.begin(), form.end());
}
#endif

SystemPath SystemPathOf(const std::string& path) {
#ifdef _WIN32
    return ExtendedPath(path);
#else
    return path;
#endif
}

bool IsTooLong(const SystemPath& system) {
#ifdef _WIN32
    // Counts UTF-16 units of the extended form, so the "\\?\" prefix is included in the length.
    return system.size() >= WindowsPath::MaxPathUnits;
#else
    // The kernel takes a path of fewer than PATH_MAX bytes, as given.
    return system.size() >= PATH_MAX;
#endif
}

bool IsTooLongForSystem(const std::string& path) { return IsTooLong(SystemPathOf(path)); }

bool IsDirectoryAt(const SystemPath& system) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(system.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    // The error_code overload does not throw; any failure reads as "not a directory".
    std::error_code error;
    return fs::is_directory(system, error);
#endif
}

// A NUL or a path that is too long answers false instead of throwing.
bool IsDirectory(const std::string& path) {
    if (HoldsNul(path)) return false;
    const SystemPath system = SystemPathOf(path);
    return !IsTooLong(system) && IsDirectoryAt(system);
}

// Checks run in a fixed order: NUL (with the caller's error number), then length, then a directory
// in the file's place. That last gives EISDIR, which becomes UnauthorizedAccessException.
SystemPath FilePathToOpen(const std::string& path, int nulError) {
    if (HoldsNul(path)) ThrowFileError(nulError, path);
    SystemPath system = SystemPathOf(path);
    if (IsTooLong(system)) ThrowFileError(ENAMETOOLONG, path);
    if (IsDirectoryAt(system)) ThrowFileError(EISDIR, path);
    return system;
}

void CreateDirectories(const std::string& path) {
    if (HoldsNul(path)) ThrowFileError(EINVAL, path);
    const SystemPath target = SystemPathOf(path);
    if (IsTooLong(target)) ThrowFileError(ENAMETOOLONG, path);
#ifdef _WIN32
    if (IsDirectoryAt(target)) return;
    // Below the root ("\\?\C:\" or "\\?\UNC\server\share\"), the parts from
    // the deepest one that exists down are created in turn.
    std::size_t rootEnd = 4;
    if (target.starts_with(L"\\\\?\\UNC\\")) {
        const std::size_t server = target.find(L'\\', 8);
        const std::size_t share = server == std::wstring::npos ? server : target.find(L'\\', server + 1);
        // For "\\?\UNC\srv\shr\d" the separators are at 11 and 15, so rootEnd is 16. With no share
        // separator, rootEnd is the whole path and nothing is created.
        rootEnd = share == std::wstring::npos ? target.size() : share + 1;
    } else if (target.size() >= 7 && target[5] == L':') {
        rootEnd = 7;
    }
    std::vector<std::size_t> missing;
    std::size_t end = target.size();
    // Walks up until a prefix exists. For "\\?\C:\a\b\c" with only "C:\" present, the ends 12, 10
    // and 8 are recorded; the next separator is at 6, which is not past the root.
    while (end > rootEnd && GetFileAttributesW(target.substr(0, end).c_str()) == INVALID_FILE_ATTRIBUTES) {
        missing.push_back(end);
        end = target.rfind(L'\\', end - 1);
        if (end == std::wstring::npos) break;
    }
    // Creates the shallowest missing part first, so each parent exists before its child.
    for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
        const std::wstring directory = target.substr(0, *part);
        if (!CreateDirectoryW(directory.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            // "Already exists" is accepted only when the entry is a directory, for example one
            // made meanwhile; a file there fails as EEXIST.
            if (error != ERROR_ALREADY_EXISTS || !IsDirectoryAt(directory)) ThrowFileError(ErrorNumberOf(error), path);
        }
    }
#else
    std::error_code error;
    fs::create_directories(target, error);
    if (error) ThrowFileError(error.value(), path);
#endif
    // Catches a target still missing after the steps above, such as a UNC path with no share that
    // created nothing.
    if (!IsDirectoryAt(target)) ThrowFileError(EEXIST, path);
}

namespace Path {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// Join("a/", "b") gives "a/b"; Join("a", "b") adds the separator.
std::string Join(std::string_view first, std::string_view second) {
    if (second.empty()) return std::string(first);
    if (first.empty()) return std::string(second);
    std::string joined(first);
    if (!IsSeparator(joined.back())) joined += Separator;
    joined += second;
    return joined;
}

bool IsRooted(std::string_view path) {
    if (!path.empty() && IsSeparator(path.front())) return true;
#ifdef _WIN32
    // A drive prefix counts as rooted even without a separator, so Combine("x", "C:y") returns
    // "C:y".
    if (path.size() >= 2 && path[1] == ':') return true;
#endif
    return false;
}

std::string Combine(std::string_view first, std::string_view second) {
    return IsRooted(second) ? std::string(second) : Join(first, second);
}

// For "/a//b": the last separator is at 3, and the run of separators is skipped back to 2, giving
// "/a". For "/x" the end reaches 0 and the root "/" is kept.
std::string GetDirectoryName(std::string_view path) {
    std::size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1])) --i;
    if (i == 0) return {};
    std::size_t end = i - 1;
    // Keep a root separator ("/x" has the directory "/").
    while (end > 0 && IsSeparator(path[end - 1])) --end;
    return std::string(path.substr(0, end == 0 ? 1 : end));
}

std::string GetFileName(std::string_view path) {
    std::size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1])) --i;
    return std::string(path.substr(i));
}

// Only the last dot is cut: "a.tar.gz" gives "a.tar", and ".profile" gives "".
std::string GetFileNameWithoutExtension(std::string_view path) {
    std::string name = GetFileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// On Windows, a path the system cannot make full is returned as given.
std::string GetFullPath(std::string_view path) {
    if (HoldsNul(path)) {
        // The system would read such a path only up to the NUL; it stays whole here.
        return IsRooted(path) ? std::string(path) : Join(GetFullPath("."), path);
    }
#ifdef _WIN32
    const std::u16string full = SystemFullPath(path);
    return full.empty() ? std::string(path) : Text::ToWtf8(full);
#else
    std::string full(path);
    if (!IsRooted(path)) {
        std::error_code error;
        const fs::path current = fs::current_path(error);
        // If the working directory cannot be read, the path comes back unresolved instead of
        // throwing.
        if (error) return full;
        full = Join(current.native(), path);
    }
    // Lexical, as the system's own full path on Windows: ".." takes away the
    // part before it even where that part is a link.
    std::string normal = fs::path(full).lexically_normal().native();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    // Trailing slashes left by lexically_normal are trimmed, except for a lone "/".
    return normal;
#endif
}

SystemString ToSystem(std::string_view path) {
#ifdef _WIN32
    return Text::FromWtf8(path);
#else
    return std::string(path);
#endif
}

std::string FromSystem(std::basic_string_view<SystemString::value_type> name) {
#ifdef _WIN32
    return Text::ToWtf8(name);
#else
    return std::string(name);
#endif
}

// Unlike ToSystem, which keeps the raw bytes outside Windows, this decodes them as UTF-8.
std::u16string ToText(std::string_view path) {
#ifdef _WIN32
    return Text::FromWtf8(path);
#else
    return Text::FromUtf8(path);
#endif
}

std::string FromText(std::u16string_view text) {
#ifdef _WIN32
    return Text::ToWtf8(text);
#else
    return Text::ToUtf8(text);
#endif
}

}  // namespace Path

namespace {

[[noreturn]] void ThrowDirectoryNotFound(const std::string& directory) {
    throw DirectoryNotFoundException("Could not find a part of the path '" + Path::GetFullPath(directory) + "'.");
}

#ifdef _WIN32
// Whether a link that is not a directory leads to a file: opening follows it.
bool LeadsToAFile(const std::wstring& systemPath) {
    // Access 0 with backup semantics opens a directory or a file only to query it; the open
    // follows the link, so a dangling link fails here and counts as no file.
    const HANDLE handle = CreateFileW(systemPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool file = GetFileInformationByHandle(handle, &information) &&
                      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(handle);
    return file;
}
#endif

}  // namespace

std::vector<DirectoryEntry> ReadDirectory(const std::string& given) {
    // An empty argument lists the working directory.
    const std::string directory = given.empty() ? std::string(".") : given;
    if (HoldsNul(directory)) ThrowDirectoryNotFound(directory);
    const SystemPath system = SystemPathOf(directory);
    // NUL, length and missing-directory failures all become DirectoryNotFoundException instead of
    // going through ThrowFileError.
    if (IsTooLong(system) || !IsDirectoryAt(system)) ThrowDirectoryNotFound(directory);
    std::vector<DirectoryEntry> entries;
#ifdef _WIN32
    // A root such as "\\?\C:\" already ends in a separator and must not get a second one.
    const std::wstring pattern = system + (system.ends_with(L'\\') ? L"*" : L"\\*");
    WIN32_FIND_DATAW found;
    const HANDLE find =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return entries;  // nothing in it, not even "." (a drive's root)
        ThrowFileError(ErrorNumberOf(error), directory);
    }
    // Closes the search handle on every exit, including the throws below and a failing push_back.
    struct Closer {
        HANDLE handle;
        ~Closer() { FindClose(handle); }
    } closer{find};
    do {
        const std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
        // In a do-while, continue jumps to the condition, so FindNextFileW still moves on.
        if (name == u"." || name == u"..") continue;
        const DWORD attributes = found.dwFileAttributes;
        const bool isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            // Symbolic links to directories and junctions could lead back up
            // the tree; a link to a file counts as that file.
            if (isDirectory || !LeadsToAFile(system + L'\\' + std::wstring(name.begin(), name.end()))) continue;
        }
        entries.push_back({name, isDirectory});
    } while (FindNextFileW(find, &found));
    // The last call before this read is the FindNextFileW that ended the loop, so its code tells
    // the end of the list apart from a failure.
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) ThrowFileError(ErrorNumberOf(error), directory);
#else
    std::error_code error;
    fs::directory_iterator it(system, error);
    if (error) ThrowFileError(error.value(), directory);
    // increment reports through error, which is checked at the top of each pass and again after
    // the loop.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) ThrowFileError(error.value(), directory);
        // Links are followed to see whether they name a file, never descended
        // into: a link to a directory could lead back up the tree. A dangling
        // link names nothing; FIFOs, sockets and devices are no files to read.
        std::error_code statusError;
        // statusError is not checked: a query that fails yields false, so the entry is skipped.
        const bool isLink = it->is_symlink(statusError);
        const bool isDirectory = !isLink && it->is_directory(statusError);
        const bool isFile = !isDirectory && it->is_regular_file(statusError);
        if (!isDirectory && !isFile) continue;
        entries.push_back({it->path().filename().native(), isDirectory});
    }
    if (error) ThrowFileError(error.value(), directory);
#endif
    return entries;
}

// The suffix is decoded from UTF-8 once, so Add compares it against UTF-16 keys.
FileListing::FileListing(std::string root, std::string_view suffix, DirectoryReader reader)
    : suffix_(Text::FromUtf8(suffix)), reader_(std::move(reader)), root_(std::move(root)) {}

// Sorts the entries of one directory, then queues every subdirectory and each file whose name ends
// with the suffix.
void FileListing::Add(const std::string& directory, std::vector<DirectoryEntry> entries) {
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
        if (a.key.size() != b.key.size()) return a.key.size() < b.key.size();
        return a.entry.name < b.entry.name;
    });
    for (const Keyed& item : keyed) {
        if (item.entry.isDirectory) {
            // Subdirectories are queued whatever their suffix, because files matching it may lie
            // below them.
            pendingDirectories_.push_back(Path::Join(directory, Path::FromSystem(item.entry.name)));
        } else if (Text::EndsWithIgnoreCase(item.key, suffix_)) {
            pendingFiles_.push_back(Path::Join(directory, Path::FromSystem(item.entry.name)));
        }
    }
}

// The root is queued on the first call, not in the constructor, so no directory is read until a
// path is asked for.
std::optional<std::string> FileListing::Next() {
    if (!started_) {
        started_ = true;
        pendingDirectories_.push_back(root_);
    }
    // Reads queued directories until one yields a match. New subdirectories go to the back and are
    // taken from the front, so the walk is breadth-first. Empty queues end the listing.
    while (pendingFiles_.empty()) {
        if (pendingDirectories_.empty()) return std::nullopt;
        const std::string directory = std::move(pendingDirectories_.front());
        pendingDirectories_.pop_front();
        Add(directory, reader_(directory));
    }
    std::string path = std::move(pendingFiles_.front());
    pendingFiles_.pop_front();
    return path;
}

std::optional<std::u16string> ProgramName() {
#ifdef _WIN32
    // A result equal to the buffer size means the name was cut short, so it is rejected.
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    if (length == 0 || length >= 32768) return std::nullopt;
    std::u16string name(reinterpret_cast<const char16_t*>(buffer), length);
    const std::size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos) name.erase(0, slash + 1);
    // ".exe" is stripped ignoring case, so "Tool.EXE" gives "Tool".
    if (Text::EndsWithIgnoreCase(name, u".exe")) name.resize(name.size() - 4);
    if (name.empty()) return std::nullopt;
    return name;
#else
    std::error_code error;
    // Relies on the Linux /proc link; where it is absent or unreadable, no name is given.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const std::string name = self.filename().native();
    if (name.empty()) return std::nullopt;
    return Text::FromUtf8(name);
#endif
}

}  // namespace Platform
