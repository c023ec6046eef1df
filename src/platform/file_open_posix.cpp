#include "platform/file_open.h"

#include "platform/file_errors.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

[[noreturn]] void CloseAndThrow(int descriptor, int errorNumber, const SystemString& path) {
    close(descriptor);
    ThrowFileError(errorNumber, path);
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
    // A regular file never makes a read wait; the flag only served the open.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) CloseAndThrow(descriptor, errno, path);
    std::FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr) CloseAndThrow(descriptor, errno, path);
    return file;
}

std::FILE* CreateForWriting(const SystemString& path, bool forReading, Sharing) {
    // POSIX has no sharing modes.
    std::FILE* file = std::fopen(path.c_str(), forReading ? "w+b" : "wb");
    if (file == nullptr) ThrowFileError(errno, path);
    return file;
}

}  // namespace Platform
