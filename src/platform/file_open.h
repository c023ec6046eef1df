// Within the platform layer: opening files for the file stream, per system.
// The path is in the system's form and has passed the checks that come
// before every open or create (no NUL, not too long). A directory fails as
// access denied.
#pragma once

#include "platform/paths.h"

#include <cstdio>

namespace Platform {

// An existing regular file for reading, shared with other readers. Anything
// else found there (a FIFO, a device) fails as a missing file fails, without
// waiting for it to deliver or to be opened by a writer.
std::FILE* OpenForReading(const SystemString& path);

// Whether other openers may read a created file while it is open; none may write it.
enum class Sharing { Reads, None };
// Creates or truncates the file, for writing and, if asked, reading. Only a
// regular file: anything else found there (a FIFO, a socket, a device) fails
// (ThrowNotRegularFile), neither truncated nor written, and no open waits for
// a FIFO's reader.
std::FILE* CreateForWriting(const SystemString& path, bool forReading, Sharing sharing);

}  // namespace Platform
