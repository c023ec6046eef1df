#include "platform/console.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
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

namespace {

#ifdef _WIN32
// A console shows UTF-16 as it is, where bytes would pass through its code
// page and lose every name outside it. False when the stream is no console.
bool WriteToConsole(std::FILE* stream, std::string_view text) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_CHAR || !GetConsoleMode(handle, &mode)) {
        return false;
    }
    std::u16string units = Text::FromWtf8(text);
    units.append(NewLine.begin(), NewLine.end());
    const std::size_t done = WriteInChunks(units, 16384, [handle](std::u16string_view chunk) -> std::size_t {
        DWORD written = 0;
        if (!WriteConsoleW(handle, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr)) return 0;
        return written;
    });
    if (done < units.size()) {
        // The console refused the rest; it goes out as bytes rather than not at all.
        const std::string rest = Text::ToUtf8(std::u16string_view(units).substr(done));
        std::fwrite(rest.data(), 1, rest.size(), stream);
        std::fflush(stream);
    }
    return true;
}
#endif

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
    std::fflush(stream);
    if (WriteToConsole(stream, text)) return;
    // A name that is not valid UTF-16 travels as generalized UTF-8; a file or
    // pipe gets valid UTF-8, with U+FFFD for what it cannot hold.
    std::string valid;
    if (text.find('\xED') != std::string_view::npos) {
        valid = Text::ToUtf8(Text::FromWtf8(text));
        text = valid;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fwrite(NewLine.data(), 1, NewLine.size(), stream);
    std::fflush(stream);
}

}  // namespace

void WriteLine(std::string_view text) { WriteLineTo(stdout, text); }

void WriteErrorLine(std::string_view text) { WriteLineTo(stderr, text); }

}  // namespace Platform
