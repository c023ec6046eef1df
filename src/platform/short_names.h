// Within the platform layer, on Windows: the names by which the system finds
// an existing entry, its own and its short (8.3) one.
#pragma once

#ifdef _WIN32

#include "platform/paths.h"

#include <optional>
#include <string>

namespace Platform {

struct EntryNames {
    std::u16string name;
    std::u16string shortName;  // "" when the entry has none
};

// The entry that the system finds by the last name of the path (in the
// system's form), or none when it finds none or cannot look there.
std::optional<EntryNames> FindEntry(const SystemString& path);

}  // namespace Platform

#endif
