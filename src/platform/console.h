// Console lines on standard output and standard error.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace Platform {

// The text, then the system's line end, flushed at once. On Windows a console
// gets the line as UTF-16 (an unpaired surrogate of a name shows as the
// console's replacement); a file or pipe gets UTF-8 bytes, as on Linux.
// The lines are the run's only record: one that cannot be written throws
// IOException with the C runtime's words for the error. A reader that is slow
// is waited for, even where a parent left the stream non-blocking. A reader
// that has gone away ends the process there, quietly, as it ends other tools:
// by SIGPIPE on Linux (even where the parent ignores that signal), with
// status 1 on Windows.
void WriteLine(std::string_view text);
void WriteErrorLine(std::string_view text);

// The ways a line leaves the process: the system's, or a test's fakes.
struct LineWriters {
    // UTF-16 units to a console: how many it took, 0 when it refused. Empty
    // when the stream is no console, as always on Linux.
    std::function<std::size_t(std::u16string_view)> console;
    // Bytes, flushed: 0 when all went out, otherwise the C runtime's error
    // number, EPIPE when the reader has gone away.
    std::function<int(std::string_view)> bytes;
};

enum class LineOutcome { Written, ReaderGone };

#ifdef _WIN32
// The error number for bytes the C runtime failed to write, from its own
// error number and the system's error code: EPIPE for every code that means
// the reader has gone, which the runtime reports as EINVAL or not at all.
int BytesError(int runtimeError, unsigned long systemError);
#endif

// WriteLine's decisions over the given writers: a console gets UTF-16, and
// what it refuses follows as bytes rather than not at all. Throws IOException
// when the bytes fail for any reason but a reader that has gone away.
LineOutcome WriteLineThrough(std::string_view text, const LineWriters& writers);

// Writes the units through a writer that takes at most maxUnits of them a call
// and answers how many it took, 0 when it failed. No call ends between the two
// halves of a surrogate pair; after a short write the rest follows. Returns
// how many units went out: all of them unless the writer failed.
std::size_t WriteInChunks(std::u16string_view units, std::size_t maxUnits,
                          const std::function<std::size_t(std::u16string_view)>& write);

}  // namespace Platform
