// Within the platform layer: the form in which a path reaches the system, and
// how messages name it.
#pragma once

#include "platform/paths.h"

#include <string>
#include <string_view>

namespace Platform {

// The path as the system is handed it, formed once for each typed path. On
// Windows the extended-length form of the system's full path ("\\?\C:\..."),
// which every supported Windows takes up to its own limit whatever its
// long-path setting; a path already in the system's own namespaces ("\\?\",
// "\\.\") goes as it is, so a name the system listed is opened exactly as
// listed. Elsewhere the path as it is. A NUL and what follows it are kept, for
// the messages that refuse such a path.
SystemString SystemPathOf(std::string_view path);

// The path in the system's form (SystemPathOf), after the checks that come
// before the system is handed it: a NUL fails with nulError, as the system
// would fail for the whole name, and a path too long for the system with
// ENAMETOOLONG.
SystemString CheckedSystemPath(std::string_view path, int nulError);

// The path as messages name it: what the system opened, absolute. On Windows
// the extended-length form without its prefix; elsewhere with no "." parts
// and no repeated separators, its ".." parts kept (the system resolves ".."
// through links, so folding it away would name another path), and a relative
// path stays relative where the working directory cannot be known (it has
// been removed). An empty path stays empty: it names nothing.
std::string MessagePath(const SystemString& path);

// Whether the system would refuse the path for its length alone. Checked
// before anything is created: creating directories on a path of 100,000
// levels would otherwise examine every parent before the system says no.
bool IsTooLong(const SystemString& path);

#ifdef _WIN32
// What Windows' wide functions take.
inline const wchar_t* Wide(const SystemString& path) { return reinterpret_cast<const wchar_t*>(path.c_str()); }
#endif

}  // namespace Platform
