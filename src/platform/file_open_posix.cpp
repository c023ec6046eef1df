#include "platform/file_open.h"

#include "platform/file_errors.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

[[noreturn]] void CloseAndThrow(int descriptor, int errorNumber, const SystemString& path) {
    close(descriptor);
    ThrowFileError(errorNumber, path);
}

[[noreturn]] void CloseAndRefuse(int descriptor, const SystemString& path) {
    close(descriptor);
    ThrowNotRegularFile(path);
}

// A regular file never makes a read or write wait; the flag only served the open.
void ClearNonBlocking(int descriptor, const SystemString& path) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) CloseAndThrow(descriptor, errno, path);
}

}  // namespace

std::FILE* OpenForReading(const SystemString& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) ThrowFileError(errno, path);
    struct stat status;
    if (fstat(descriptor, &status) != 0) CloseAndThrow(descriptor, errno, path);
    if (S_ISDIR(status.st_mode)) CloseAndThrow(descriptor, EISDIR, path);
    if (!S_ISREG(status.st_mode)) CloseAndThrow(descriptor, ENOENT, path);
    ClearNonBlocking(descriptor, path);
    std::FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr) CloseAndThrow(descriptor, errno, path);
    return file;
}

std::FILE* CreateForWriting(const SystemString& path, bool forReading, Sharing) {
    // POSIX has no sharing modes. Without O_NONBLOCK, opening a FIFO to write
    // waits for a reader; with it, a write-only open fails with ENXIO, as any
    // open of a socket or of a device that is not there does: none is a
    // regular file. No O_TRUNC: only a regular file is truncated.
    const int descriptor =
        open(path.c_str(), (forReading ? O_RDWR : O_WRONLY) | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        if (errno == ENXIO) ThrowNotRegularFile(path);
        ThrowFileError(errno, path);
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0) CloseAndThrow(descriptor, errno, path);
    if (!S_ISREG(status.st_mode)) CloseAndRefuse(descriptor, path);
    ClearNonBlocking(descriptor, path);
    if (ftruncate(descriptor, 0) != 0) CloseAndThrow(descriptor, errno, path);
    std::FILE* file = fdopen(descriptor, forReading ? "w+b" : "wb");
    if (file == nullptr) CloseAndThrow(descriptor, errno, path);
    return file;
}

}  // namespace Platform
