#include "platform/system_paths.h"

#include "platform/text.h"
#include "platform/windows_paths.h"

#include <windows.h>

namespace Platform {
namespace {

// The system's own full path: absolute, "/" turned into "\", "." and ".."
// resolved, and each name as the system would take it in an ordinary path
// (a device name as the device, trailing dots and spaces dropped where it
// drops them). Empty when the system cannot form one.
std::u16string SystemFullPath(const std::u16string& path) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(Wide(path), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(Wide(path), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length >= full.size()) return {};
    }
    return std::u16string(full.begin(), full.begin() + length);
}

}  // namespace

SystemString SystemPathOf(std::string_view path) {
    const std::u16string units = Text::FromWtf8(path);
    // "\\?\" says: exactly this path.
    if (WindowsPath::IsDevicePath(units)) return units;
    // The system reads a path only up to a NUL; the rest stays for the message.
    const std::size_t nul = units.find(u'\0');
    const std::u16string head = units.substr(0, nul);
    const std::u16string full = SystemFullPath(head);
    // A path the system makes no full path of goes as it is, to fail in the system's own words.
    std::u16string system = full.empty() ? head : WindowsPath::ToExtendedLength(full);
    if (nul != std::u16string::npos) system += units.substr(nul);
    return system;
}

std::string MessagePath(const SystemString& path) { return Text::ToWtf8(WindowsPath::FromExtendedLength(path)); }

bool IsTooLong(const SystemString& path) { return WindowsPath::IsTooLong(path); }

}  // namespace Platform
