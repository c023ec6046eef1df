// Within the platform layer: the form in which a path reaches the system.
#pragma once

#include <string>

namespace Platform {

// Whether the system would refuse the path for its length alone. Checked
// before anything is created: creating directories on a path of 100,000
// levels would otherwise examine every parent before the system says no.
bool IsTooLongForSystem(const std::string& path);

#ifdef _WIN32
// The extended-length form ("\\?\C:\...") of the system's full path of it,
// which every supported Windows takes up to its own limit whatever its
// long-path setting.
std::wstring ExtendedPath(const std::string& path);
#endif

}  // namespace Platform
