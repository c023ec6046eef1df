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

// The path of the output file: the file name, checked as CheckOutputFileName
// checks it, in the directory (as OutputDirectory gives it). Checked against
// the system before anything is created for it, so that a refused file leaves
// no directory behind: a path holding a NUL, too long for the system, or with
// a directory part or file name longer than the file system takes (on Windows
// 255 units; elsewhere the limit of the nearest existing directory on the
// way, the working directory at worst), fails as creating the directory and
// then the file would fail (naming the directory when that alone fails, else
// the file's path; "File name too long : '<path>'"). On Windows, so does a
// part of the directory, or the file name, that the system finds as the short
// (8.3) name of an existing entry of another name, which it would write into:
// an IOException names the part and that entry. Such an entry may have been
// made for an earlier file, so every file is checked.
std::string OutputFilePath(const std::string& directory, std::u16string_view fileName);

}  // namespace Platform::Path
