#include "platform/windows_paths.h"

namespace Platform::WindowsPath {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

bool IsDevicePath(std::u16string_view path) {
    return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == u'?' || path[2] == u'.') &&
           IsSeparator(path[3]);
}

std::u16string ToExtendedLength(std::u16string_view fullPath) {
    if (IsDevicePath(fullPath)) return std::u16string(fullPath);
    if (fullPath.size() >= 2 && IsSeparator(fullPath[0]) && IsSeparator(fullPath[1])) {
        return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
    }
    return u"\\\\?\\" + std::u16string(fullPath);
}

}  // namespace Platform::WindowsPath
