#include "platform/console.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace Platform {

std::size_t WriteInChunks(std::u16string_view units, std::size_t maxUnits,
                          const std::function<std::size_t(std::u16string_view)>& write) {
    std::size_t done = 0;
    while (done < units.size()) {
        std::size_t chunk = std::min(units.size() - done, maxUnits);
        const std::size_t end = done + chunk;
        // A pair cut in two would show as two replacement characters.
        if (chunk > 1 && end < units.size() && Text::IsHighSurrogate(units[end - 1]) && Text::IsLowSurrogate(units[end])) {
            --chunk;
        }
        const std::size_t written = std::min(write(units.substr(done, chunk)), chunk);
        if (written == 0) break;
        done += written;
    }
    return done;
}

LineOutcome WriteLineThrough(std::string_view text, const LineWriters& writers) {
    std::string bytes;
    if (writers.console) {
        // A console shows UTF-16 as it is, where bytes would pass through its
        // code page and lose every name outside it.
        std::u16string units = Text::FromWtf8(text);
        units.append(NewLine.begin(), NewLine.end());
        const std::size_t done = WriteInChunks(units, 16384, writers.console);
        if (done == units.size()) return LineOutcome::Written;
        bytes = Text::ToUtf8(std::u16string_view(units).substr(done));
    } else {
#ifdef _WIN32
        // A name that is not valid UTF-16 travels as generalized UTF-8; a file
        // or pipe gets valid UTF-8, with U+FFFD for what it cannot hold.
        bytes = text.find('\xED') != std::string_view::npos ? Text::ToUtf8(Text::FromWtf8(text)) : std::string(text);
#else
        bytes = text;
#endif
        bytes += NewLine;
    }
    const int error = writers.bytes(bytes);
    if (error == 0) return LineOutcome::Written;
    if (error == EPIPE) return LineOutcome::ReaderGone;
    throw IOException(std::strerror(error));
}

#ifdef _WIN32
int BytesError(int runtimeError, unsigned long systemError) {
    // The runtime has no error number for a pipe whose reader has gone: it
    // says EINVAL. A pipe of the host's, under wine, is no longer connected.
    if (systemError == ERROR_NO_DATA || systemError == ERROR_BROKEN_PIPE || systemError == ERROR_PIPE_NOT_CONNECTED) {
        return EPIPE;
    }
    return runtimeError != 0 ? runtimeError : EIO;
}
#endif

namespace {

#ifdef _WIN32
int WriteBytes(std::FILE* stream, std::string_view bytes) {
    errno = 0;
    _doserrno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0) return 0;
    return BytesError(errno, _doserrno);
}
#else
// Straight to the descriptor: after a refused write, stdio cannot tell which
// of its buffered bytes went out.
int WriteBytes(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written == 0) {
            return EIO;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A parent left the descriptor non-blocking, and its flags are
            // shared with that parent: wait for room instead of changing them.
            pollfd room{descriptor, POLLOUT, 0};
            if (poll(&room, 1, -1) < 0 && errno != EINTR) return errno;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}
#endif

LineWriters WritersFor(std::FILE* stream) {
    LineWriters writers;
#ifdef _WIN32
    writers.bytes = [stream](std::string_view bytes) { return WriteBytes(stream, bytes); };
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode)) {
        writers.console = [handle](std::u16string_view chunk) -> std::size_t {
            DWORD written = 0;
            if (!WriteConsoleW(handle, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr)) return 0;
            return written;
        };
    }
#else
    writers.bytes = [descriptor = fileno(stream)](std::string_view bytes) { return WriteBytes(descriptor, bytes); };
#endif
    return writers;
}

// Nothing is reported: the reader chose to stop reading. The process ends at
// the write, as the signal's default ends it on Linux; the driver writes its
// lines between meshes, when no output file is open.
[[noreturn]] void EndForGoneReader() {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
#endif
    std::_Exit(1);
}

void WriteLineTo(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
    // The line end is written as it is: a text-mode stream would add a
    // second carriage return.
    static const bool binary = [] {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        return true;
    }();
    (void)binary;
#endif
    if (WriteLineThrough(text, WritersFor(stream)) == LineOutcome::ReaderGone) EndForGoneReader();
}

}  // namespace

void WriteLine(std::string_view text) { WriteLineTo(stdout, text); }

void WriteErrorLine(std::string_view text) { WriteLineTo(stderr, text); }

}  // namespace Platform
