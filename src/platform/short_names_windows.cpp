#include "platform/short_names.h"

#include "platform/system_paths.h"

#include <windows.h>

namespace Platform {

std::optional<EntryNames> FindEntry(const SystemString& path) {
    // The search reads these in its last name as wildcards, and would list
    // the directory for a name that no entry can hold.
    if (path.find_first_of(u"*?<>\"", path.rfind(u'\\') + 1) != SystemString::npos) return std::nullopt;
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(Wide(path), &found);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(find);
    return EntryNames{reinterpret_cast<const char16_t*>(found.cFileName),
                      reinterpret_cast<const char16_t*>(found.cAlternateFileName)};
}

}  // namespace Platform
