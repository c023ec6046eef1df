// The rules for the paths the tool writes to: below the working directory,
// and on Windows never a device.
#pragma once

#include <string>
#include <string_view>

namespace Platform::Path {

// True for the names Windows reserves for devices (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9), with or without an extension, ignoring case.
bool IsReservedDeviceName(std::u16string_view name);

// The directory, relative to the working directory, as UTF-8. A part that
// would leave the working directory ("." or "..", or a device name on
// Windows) fails with an IOException naming the path.
std::string OutputDirectory(std::u16string_view directory);

// On Windows, a file name that names a device fails with an IOException
// naming it; elsewhere every name passes.
void CheckOutputFileName(std::u16string_view fileName);

}  // namespace Platform::Path
