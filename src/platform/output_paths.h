// The rules for the paths the tool writes to: below the working directory,
// and on Windows never a device nor a name the system would change.
#pragma once

#include <string>
#include <string_view>

namespace Platform::Path {

// True for the names Windows reserves for devices (CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM1-COM9, LPT1-LPT9), with or without an extension,
// ignoring case.
bool IsReservedDeviceName(std::u16string_view name);

// The directory, relative to the working directory, as a path. A part "."
// or ".." fails with an IOException naming the path; on Windows, so does a
// part that names a device or ends in a dot or a space (which Windows would
// drop), naming the part and why. Parts are checked left to right.
std::string OutputDirectory(std::u16string_view directory);

// On Windows, a file name that names a device or ends in a dot or a space
// fails with an IOException naming it and why; elsewhere every name passes.
void CheckOutputFileName(std::u16string_view fileName);

}  // namespace Platform::Path
