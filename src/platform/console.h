// Console lines on standard output and standard error.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace Platform {

// The text, then the system's line end, flushed at once. On Windows a console
// gets the line as UTF-16 (an unpaired surrogate of a name shows as the
// console's replacement); a file or pipe gets UTF-8 bytes, as on Linux.
void WriteLine(std::string_view text);
void WriteErrorLine(std::string_view text);

// Writes the units through a writer that takes at most maxUnits of them a call
// and answers how many it took, 0 when it failed. No call ends between the two
// halves of a surrogate pair; after a short write the rest follows. Returns
// how many units went out: all of them unless the writer failed.
std::size_t WriteInChunks(std::u16string_view units, std::size_t maxUnits,
                          const std::function<std::size_t(std::u16string_view)>& write);

}  // namespace Platform
