/*
 * Turns a C runtime error number from a failed file or directory operation into the matching error
 * kind, naming the path in message form. ThrowFileError decides the kind; ThrowDirectoryError
 * differs only for a missing path.
 */
#include "platform/file_errors.h"

#include "platform/directories.h"
#include "platform/errors.h"
#include "platform/system_paths.h"
#include "platform/windows_paths.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace Platform {
namespace {

[[noreturn]] void ThrowMissingPart(const SystemString& path) {
    throw DirectoryNotFoundException("Could not find a part of the path '" + MessagePath(path) + "'.");
}

}  // namespace

void ThrowFileError(int errorNumber, const SystemString& path) {
    const std::string named = MessagePath(path);
    switch (errorNumber) {
        case ENOENT: {
#ifdef _WIN32
            const SystemString parent = WindowsPath::ParentOf(path);
#else
            // Decided on the path as named: the same file, since "." parts and
            // repeated separators change nothing the system resolves.
            const SystemString parent = Path::GetDirectoryName(named);
#endif
            // Example: for /tmp/x/y.bin with /tmp/x missing, the missing-part error; with /tmp/x
            // present, the missing-file one. A bare name has no parent and reads as a missing
            // file.
            if (!parent.empty() && !IsDirectory(parent)) ThrowMissingPart(path);
            throw FileNotFoundException("Could not find file '" + named + "'.");
        }
        case ENOTDIR:
            // A file stands where a directory part of the path should be.
            ThrowMissingPart(path);
        case EACCES:
        case EPERM:
        // A directory opened as a file reads as denied access.
        case EISDIR:
            throw UnauthorizedAccessException("Access to the path '" + named + "' is denied.");
        default:
            throw IOException(std::string(std::strerror(errorNumber)) + " : '" + named + "'");
    }
}

void ThrowDirectoryError(int errorNumber, const SystemString& path) {
    // A missing directory to list is always a missing part, without asking about its parent.
    if (errorNumber == ENOENT) ThrowMissingPart(path);
    ThrowFileError(errorNumber, path);
}

void ThrowNotRegularFile(const SystemString& path) {
    throw IOException("The path '" + MessagePath(path) + "' is not a regular file.");
}

}  // namespace Platform
