/*
 * Asks the system for the full path of the running module and keeps only its last name, without a
 * trailing ".exe" in any case. For example, "C:\bin\tool.EXE" gives "tool". A truncated path gives
 * nothing.
 */
#include "platform/program_name.h"

#include "platform/text.h"

#include <windows.h>

namespace Platform {

std::optional<std::u16string> ProgramName() {
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    // A length that fills the whole buffer means the path was cut, so it is refused.
    if (length == 0 || length >= 32768) return std::nullopt;
    std::u16string name(reinterpret_cast<const char16_t*>(buffer), length);
    const std::size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos) name.erase(0, slash + 1);
    if (Text::EndsWithIgnoreCase(name, u".exe")) name.resize(name.size() - 4);
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace Platform
