#include "platform/file_open.h"

#include "platform/file_errors.h"
#include "platform/system_paths.h"

#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace Platform {
namespace {

[[noreturn]] void CloseAndThrow(HANDLE handle, int errorNumber, const SystemString& path) {
    CloseHandle(handle);
    ThrowFileError(errorNumber, path);
}

// The handle as a C runtime stream; the handle is closed on failure.
std::FILE* StreamOf(HANDLE handle, int flags, const char* mode, const SystemString& path) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (descriptor < 0) CloseAndThrow(handle, errno, path);
    std::FILE* file = _fdopen(descriptor, mode);
    if (file == nullptr) {
        const int error = errno;
        _close(descriptor);
        ThrowFileError(error, path);
    }
    return file;
}

}  // namespace

std::FILE* OpenForReading(const SystemString& path) {
    const HANDLE handle = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowFileError(ErrorNumberOf(GetLastError()), path);
    // A console, a serial port or a pipe would make a read wait; only a file on disk is read.
    if (GetFileType(handle) != FILE_TYPE_DISK) CloseAndThrow(handle, ENOENT, path);
    return StreamOf(handle, _O_RDONLY, "rb", path);
}

std::FILE* CreateForWriting(const SystemString& path, bool forReading, Sharing sharing) {
    // Opened, not created afresh: only a file on disk is truncated; a device
    // or a pipe in its place is left untouched.
    const HANDLE handle = CreateFileW(Wide(path), forReading ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE,
                                      sharing == Sharing::Reads ? FILE_SHARE_READ : 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowFileError(ErrorNumberOf(GetLastError()), path);
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        ThrowNotRegularFile(path);
    }
    // Created afresh, a hidden or system file is denied; so it stays here.
    BY_HANDLE_FILE_INFORMATION information{};
    if (existed && GetFileInformationByHandle(handle, &information) &&
        (information.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
        CloseAndThrow(handle, EACCES, path);
    }
    if (!SetEndOfFile(handle)) CloseAndThrow(handle, ErrorNumberOf(GetLastError()), path);
    return StreamOf(handle, forReading ? _O_RDWR : _O_WRONLY, forReading ? "w+b" : "wb", path);
}

}  // namespace Platform
