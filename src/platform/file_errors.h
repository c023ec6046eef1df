// The error kinds of failed file operations, each naming the path as
// messages name it (MessagePath).
#pragma once

#include "platform/paths.h"

namespace Platform {

// Raises the error kind that matches a failed operation on a file at path
// (in the system's form, as the operation handed it to the system): a
// missing file, or a missing directory on its way; access denied; any other
// failure with the C runtime's own text.
[[noreturn]] void ThrowFileError(int errorNumber, const SystemString& path);
// As ThrowFileError, for a directory that was to be listed: missing, it is a
// missing part of the path.
[[noreturn]] void ThrowDirectoryError(int errorNumber, const SystemString& path);
// For a file to be created or truncated where something other than a regular
// file stands (a FIFO, a socket, a device), which is left untouched.
[[noreturn]] void ThrowNotRegularFile(const SystemString& path);

#ifdef _WIN32
// The C runtime's error number for a system error code, so that every
// failure reads as the runtime's own do.
int ErrorNumberOf(unsigned long systemError);
#endif

}  // namespace Platform
