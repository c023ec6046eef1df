#include "files.h"

#include "errors.h"
#include "text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace Platform {

namespace fs = std::filesystem;

namespace {
// Paths are UTF-8 text everywhere in the program; the system's own path type
// may be wide (Windows), so convert through char8_t explicitly.
fs::path ToSystemPath(const std::string& path) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string FromSystemPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string FullPathOf(const std::string& path) {
    std::error_code error;
    // The system would cut the path at the NUL; the message names it whole.
    if (HoldsNul(path)) {
        if (Path::IsRooted(path)) return path;
        const fs::path current = fs::current_path(error);
        return error ? path : Path::Join(FromSystemPath(current), path);
    }
    const fs::path absolute = fs::absolute(ToSystemPath(path), error);
    return error ? path : FromSystemPath(absolute);
}
}  // namespace

void ThrowFileError(int errorNumber, const std::string& path) {
    const std::string full = FullPathOf(path);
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

bool IsDirectory(const std::string& path) {
    if (HoldsNul(path)) return false;
    std::error_code error;
    return fs::is_directory(ToSystemPath(path), error);
}

namespace {
// Whether the system would refuse the path for its length alone. Checked
// before anything is created: creating directories on a path of 100,000
// levels would otherwise examine every parent before the system says no.
bool IsTooLongForSystem(const std::string& path) {
#ifdef _WIN32
    // Relative paths reach the system as full paths; with long paths
    // enabled it takes up to 32,767 UTF-16 units.
    constexpr std::size_t MaxPathUnits = 32767;
    if (path.size() >= MaxPathUnits * 3) return true;  // no UTF-8 text that long fits
    std::error_code error;
    const fs::path full = fs::absolute(ToSystemPath(path), error);
    return !error && full.native().size() >= MaxPathUnits;
#else
    // The kernel takes a path of fewer than PATH_MAX bytes, as given.
    return path.size() >= PATH_MAX;
#endif
}
}  // namespace

void CreateDirectories(const std::string& path) {
    if (HoldsNul(path)) ThrowFileError(EINVAL, path);
    if (IsTooLongForSystem(path)) ThrowFileError(ENAMETOOLONG, path);
    std::error_code error;
    fs::create_directories(ToSystemPath(path), error);
    if (error) ThrowFileError(error.value(), path);
    if (!IsDirectory(path)) ThrowFileError(EEXIST, path);
}

namespace Path {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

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
    if (path.size() >= 2 && path[1] == ':') return true;
#endif
    return false;
}

std::string Combine(std::string_view first, std::string_view second) {
    return IsRooted(second) ? std::string(second) : Join(first, second);
}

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

std::string GetFileNameWithoutExtension(std::string_view path) {
    std::string name = GetFileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

}  // namespace Path

FileListing::FileListing(std::string root, std::string suffix) : suffix_(std::move(suffix)), root_(std::move(root)) {}

void FileListing::ReadDirectory(const std::string& directory) {
    std::error_code error;
    fs::directory_iterator it(ToSystemPath(directory.empty() ? std::string(".") : directory), error);
    if (error) ThrowFileError(error.value(), directory);
    struct Entry {
        std::u16string key;
        std::string name;
        bool isDirectory;
    };
    std::vector<Entry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) ThrowFileError(error.value(), directory);
        const std::string name = FromSystemPath(it->path().filename());
        // Links are followed to see whether they name a file, never descended
        // into: a link to a directory could lead back up the tree. A dangling
        // link names nothing.
        std::error_code statusError;
        const bool isLink = it->is_symlink(statusError);
        const bool isDirectory = !isLink && it->is_directory(statusError);
        const bool isFile = !isDirectory && it->is_regular_file(statusError);
        if (!isDirectory && !isFile) continue;
        entries.push_back({Text::FromUtf8(name), name, isDirectory});
    }
    if (error) ThrowFileError(error.value(), directory);
    // Ordinal order of the upper-cased names.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const std::size_t n = std::min(a.key.size(), b.key.size());
        for (std::size_t i = 0; i < n; ++i) {
            const char16_t x = Text::ToUpperInvariant(a.key[i]);
            const char16_t y = Text::ToUpperInvariant(b.key[i]);
            if (x != y) return x < y;
        }
        if (a.key.size() != b.key.size()) return a.key.size() < b.key.size();
        return a.name < b.name;
    });
    const std::u16string suffix = Text::FromUtf8(suffix_);
    for (const Entry& entry : entries) {
        const std::string path = Path::Join(directory, entry.name);
        if (entry.isDirectory) {
            pendingDirectories_.push_back(path);
        } else if (Text::EndsWithIgnoreCase(entry.key, suffix)) {
            pendingFiles_.push_back(path);
        }
    }
}

std::optional<std::string> FileListing::Next() {
    if (!started_) {
        started_ = true;
        if (!IsDirectory(root_)) {
            throw DirectoryNotFoundException("Could not find a part of the path '" + FullPathOf(root_) + "'.");
        }
        pendingDirectories_.push_back(root_);
    }
    while (pendingFiles_.empty()) {
        if (pendingDirectories_.empty()) return std::nullopt;
        const std::string directory = std::move(pendingDirectories_.front());
        pendingDirectories_.pop_front();
        ReadDirectory(directory);
    }
    std::string path = std::move(pendingFiles_.front());
    pendingFiles_.pop_front();
    return path;
}

namespace {
#ifdef _WIN32
// A console shows UTF-16 as it is, where bytes would pass through its code
// page and lose every name outside it.
bool WriteToConsole(std::FILE* stream, std::string_view utf8) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_CHAR || !GetConsoleMode(handle, &mode)) {
        return false;
    }
    std::u16string text = Text::FromUtf8(utf8);
    text.append(NewLine.begin(), NewLine.end());
    std::size_t done = 0;
    while (done < text.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 16384));
        DWORD written = 0;
        if (!WriteConsoleW(handle, text.data() + done, chunk, &written, nullptr) || written == 0) break;
        done += written;
    }
    return true;
}
#endif

void WriteLineTo(std::FILE* stream, std::string_view utf8) {
#ifdef _WIN32
    // The line end is written as it is: a text-mode stream would add a
    // second carriage return.
    static const bool binary = [] {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        return true;
    }();
    (void)binary;
    std::fflush(stream);
    if (WriteToConsole(stream, utf8)) return;
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fwrite(NewLine.data(), 1, NewLine.size(), stream);
    std::fflush(stream);
}
}  // namespace

void WriteLine(std::string_view utf8) { WriteLineTo(stdout, utf8); }

void WriteErrorLine(std::string_view utf8) { WriteLineTo(stderr, utf8); }

std::optional<std::u16string> ProgramName() {
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    if (length == 0 || length >= 32768) return std::nullopt;
    std::u16string name(reinterpret_cast<const char16_t*>(buffer), length);
    const std::size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos) name.erase(0, slash + 1);
    if (Text::EndsWithIgnoreCase(name, u".exe")) name.resize(name.size() - 4);
    if (name.empty()) return std::nullopt;
    return name;
#else
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const std::string name = FromSystemPath(self.filename());
    if (name.empty()) return std::nullopt;
    return Text::FromUtf8(name);
#endif
}

}  // namespace Platform
