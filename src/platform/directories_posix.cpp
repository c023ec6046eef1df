#include "platform/directories.h"

#include "platform/file_errors.h"
#include "platform/system_paths.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace fs = std::filesystem;

bool IsDirectory(const SystemString& path) {
    struct stat status;
    return !HoldsNul(path) && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<std::size_t> LongestNameIn(const SystemString& directory) {
    if (HoldsNul(directory)) return std::nullopt;
    errno = 0;
    const long longest = pathconf(directory.c_str(), _PC_NAME_MAX);
    if (longest >= 0) return static_cast<std::size_t>(longest);
    if (errno == 0) return SIZE_MAX;
    return std::nullopt;
}

void CreateDirectories(const std::string& path) {
    const SystemString target = CheckedSystemPath(path, EINVAL);
    std::error_code error;
    fs::create_directories(target, error);
    if (error) ThrowFileError(error.value(), target);
    if (!IsDirectory(target)) ThrowFileError(EEXIST, target);
}

std::vector<DirectoryEntry> ReadDirectory(const std::string& directory) {
    // A path holding a NUL, or none at all, names no directory.
    const SystemString system = CheckedSystemPath(directory, ENOTDIR);
    if (system.empty()) ThrowDirectoryError(ENOENT, system);
    std::vector<DirectoryEntry> entries;
    std::error_code error;
    fs::directory_iterator it(system, error);
    if (error) ThrowDirectoryError(error.value(), system);
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) ThrowDirectoryError(error.value(), system);
        // Links are followed to see whether they name a file, never descended
        // into: a link to a directory could lead back up the tree. A dangling
        // link names nothing; FIFOs, sockets and devices are no files to read.
        std::error_code statusError;
        const bool isLink = it->is_symlink(statusError);
        const bool isDirectory = !isLink && it->is_directory(statusError);
        const bool isFile = !isDirectory && it->is_regular_file(statusError);
        if (!isDirectory && !isFile) continue;
        entries.push_back({it->path().filename().native(), isDirectory});
    }
    if (error) ThrowDirectoryError(error.value(), system);
    return entries;
}

}  // namespace Platform
