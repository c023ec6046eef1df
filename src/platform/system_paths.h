// Within the platform layer: the form in which a path reaches the system.
#pragma once

#include <string>

namespace Platform {

#ifdef _WIN32
using SystemPath = std::wstring;
#else
using SystemPath = std::string;
#endif

// The path as the system is handed it: on Windows the extended-length form
// (ExtendedPath), elsewhere the path as it is.
SystemPath SystemPathOf(const std::string& path);

// Whether the system would refuse a path for its length alone. Checked
// before anything is created: creating directories on a path of 100,000
// levels would otherwise examine every parent before the system says no.
bool IsTooLong(const SystemPath& system);
bool IsTooLongForSystem(const std::string& path);

bool IsDirectoryAt(const SystemPath& system);

// A file's path in the system's form, after the checks that come before every
// open or create: a NUL (failing with nulError, as the system would fail for
// the whole name), the length, and a directory where the file would be.
SystemPath FilePathToOpen(const std::string& path, int nulError);

#ifdef _WIN32
// The extended-length form ("\\?\C:\...") of the system's full path of it,
// which every supported Windows takes up to its own limit whatever its
// long-path setting.
std::wstring ExtendedPath(const std::string& path);
#endif

}  // namespace Platform
