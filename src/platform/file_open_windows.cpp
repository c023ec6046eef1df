#include "platform/file_open.h"

#include "platform/file_errors.h"
#include "platform/system_paths.h"

#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <windows.h>

namespace Platform {
namespace {

[[noreturn]] void CloseAndThrow(HANDLE handle, int errorNumber, const SystemString& path) {
    CloseHandle(handle);
    ThrowFileError(errorNumber, path);
}

}  // namespace

std::FILE* OpenForReading(const SystemString& path) {
    const HANDLE handle = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowFileError(ErrorNumberOf(GetLastError()), path);
    // A console, a serial port or a pipe would make a read wait; only a file on disk is read.
    if (GetFileType(handle) != FILE_TYPE_DISK) CloseAndThrow(handle, ENOENT, path);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) CloseAndThrow(handle, errno, path);
    std::FILE* file = _fdopen(descriptor, "rb");
    if (file == nullptr) {
        const int error = errno;
        _close(descriptor);
        ThrowFileError(error, path);
    }
    return file;
}

std::FILE* CreateForWriting(const SystemString& path, bool forReading, Sharing sharing) {
    // fopen takes the ANSI code page on Windows and the system's short path limit.
    std::FILE* file =
        _wfsopen(Wide(path), forReading ? L"w+b" : L"wb", sharing == Sharing::Reads ? _SH_DENYWR : _SH_DENYRW);
    if (file == nullptr) ThrowFileError(errno, path);
    return file;
}

}  // namespace Platform
