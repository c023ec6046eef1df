/*
 * Maps Windows system error codes onto C runtime error numbers, so that ThrowFileError's switch
 * picks the error kind on Windows as it does elsewhere.
 */
#include "platform/file_errors.h"

#include <cerrno>

#include <windows.h>

namespace Platform {

int ErrorNumberOf(unsigned long systemError) {
    switch (systemError) {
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
        // An invalid directory name reads as ENOTDIR, and so as a missing part of the path.
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return EINVAL;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        // Any unlisted code becomes EIO, reported as an IOException with the runtime's text for
        // EIO.
        default:
            return EIO;
    }
}

}  // namespace Platform
