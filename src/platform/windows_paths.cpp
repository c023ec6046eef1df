/*
 * Turns full Windows paths into the extended-length "\\?\" form and back, and edits such device
 * paths name by name. RootLength marks the units no edit may take away, and ParentOf and Append
 * both stop at it. Every scan of names goes through NameEnd, which treats "\" and "/" alike. The
 * functions share no state: each takes views and returns a new string or a value. KindOfEntry is
 * separate: it maps a listing entry's attributes and reparse tag to how that entry is treated.
 */
#include "platform/windows_paths.h"

#include <algorithm>
#include <vector>

namespace Platform::WindowsPath {
namespace {

// Four units long; the literal 4 in FromExtendedLength and RootLength is this length.
constexpr std::u16string_view ExtendedPrefix = u"\\\\?\\";
// Eight units long; the literal 8 in FromExtendedLength and RootLength is this length.
constexpr std::u16string_view ExtendedUncPrefix = u"\\\\?\\UNC\\";

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char16_t a, char16_t b) {
        // Only ASCII a to z are folded, which is all that the letters of the prefixes need.
        const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
        return upper(a) == upper(b);
    });
}

// The end of the name that starts at start: the next separator or the end.
std::size_t NameEnd(std::u16string_view path, std::size_t start) {
    while (start < path.size() && !IsSeparator(path[start])) ++start;
    // Equals start when a separator sits at start, so callers see an empty name there; equals
    // path.size() when no separator follows.
    return start;
}

}  // namespace

bool IsDevicePath(std::u16string_view path) {
    return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == u'?' || path[2] == u'.') &&
           IsSeparator(path[3]);
}

std::u16string ToExtendedLength(std::u16string_view fullPath) {
    // Device paths, "\\.\" ones included, come back unchanged rather than prefixed a second time.
    if (IsDevicePath(fullPath)) return std::u16string(fullPath);
    if (fullPath.size() >= 2 && IsSeparator(fullPath[0]) && IsSeparator(fullPath[1])) {
        // Two leading separators mean a network path: "\\srv\sh\x" becomes "\\?\UNC\srv\sh\x",
        // with the prefix replacing those two separators.
        return std::u16string(ExtendedUncPrefix) + std::u16string(fullPath.substr(2));
    }
    // Separators inside are not converted: "C:/x" becomes "\\?\C:/x".
    return std::u16string(ExtendedPrefix) + std::u16string(fullPath);
}

std::u16string FromExtendedLength(std::u16string_view path) {
    // Tested before the shorter prefix, which the UNC one begins with: "\\?\UNC\srv\sh" gives
    // "\\srv\sh", where the "\\?\" test would have left "UNC\srv\sh".
    if (StartsWithIgnoringCase(path, ExtendedUncPrefix)) return u"\\\\" + std::u16string(path.substr(8));
    if (path.starts_with(ExtendedPrefix)) return std::u16string(path.substr(4));
    return std::u16string(path);
}

std::size_t RootLength(std::u16string_view devicePath) {
    // One past `end`, to take in the separator that ends a name, but never beyond the path.
    const auto through = [&](std::size_t end) { return std::min(end + 1, devicePath.size()); };
    if (StartsWithIgnoringCase(devicePath, ExtendedUncPrefix)) {
        // The root is server and share: "\\?\UNC\srv\sh\x" gives NameEnd 11 for "srv", through 12,
        // NameEnd 14 for "sh", and through 15.
        const std::size_t server = NameEnd(devicePath, 8);
        return through(NameEnd(devicePath, through(server)));
    }
    // Otherwise the root is the first name after the prefix: "\\?\C:\x" gives NameEnd 6 and then
    // 7, and "\\?\C:" alone gives 6, the whole path.
    return through(NameEnd(devicePath, 4));
}

std::u16string ParentOf(std::u16string_view devicePath) {
    if (!IsDevicePath(devicePath)) return {};
    const std::size_t root = RootLength(devicePath);
    std::size_t end = devicePath.size();
    while (end > root && IsSeparator(devicePath[end - 1])) --end;
    // A path that is only the root, with or without trailing separators, has no parent.
    if (end <= root) return {};
    while (end > root && !IsSeparator(devicePath[end - 1])) --end;
    while (end > root && IsSeparator(devicePath[end - 1])) --end;
    // Trailing separators, then the last name, then the separators before it are dropped:
    // "\\?\C:\a\b\" gives "\\?\C:\a", and "\\?\C:\a" gives "\\?\C:\" because no step passes the
    // root.
    return std::u16string(devicePath.substr(0, end));
}

std::u16string Append(std::u16string_view devicePath, std::u16string_view relative) {
    const std::size_t root = RootLength(devicePath);
    std::u16string path(devicePath);
    std::vector<std::size_t> nameStarts;  // where each name below the root begins
    // Names already in devicePath are recorded too, so ".." can remove them; start = end + 1 steps
    // over each separator.
    for (std::size_t start = root; start < path.size();) {
        const std::size_t end = NameEnd(path, start);
        if (end > start) nameStarts.push_back(start);
        start = end + 1;
    }
    // The condition is <= so that the last name, which ends at relative.size(), is still taken; an
    // empty relative yields one empty name and changes nothing.
    for (std::size_t start = 0; start <= relative.size();) {
        const std::size_t end = NameEnd(relative, start);
        const std::u16string_view name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == u".") continue;
        // ".." cuts the path back to where the last name began and drops the separators before it;
        // at the root it is ignored. Append("\\?\C:\a", "b/../c") passes through "\\?\C:\a\b" and
        // "\\?\C:\a" to give "\\?\C:\a\c".
        if (name == u"..") {
            if (!nameStarts.empty()) {
                path.resize(nameStarts.back());
                nameStarts.pop_back();
                while (path.size() > root && IsSeparator(path.back())) path.pop_back();
            }
            continue;
        }
        while (path.size() > root && IsSeparator(path.back())) path.pop_back();
        // New names are always joined by one "\", so a "/" from the relative path never reaches
        // the result.
        if (!path.empty() && !IsSeparator(path.back())) path += u'\\';
        nameStarts.push_back(path.size());
        path += name;
    }
    return path;
}

bool IsTooLong(std::u16string_view path) {
    // The whole path, its prefix included, is measured in UTF-16 units.
    if (path.size() >= MaxPathUnits) return true;
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t end = NameEnd(path, start);
        // Each run between separators counts as a name, the prefix's "?" among them; only a run
        // longer than MaxNameUnits counts as too long.
        if (end - start > MaxNameUnits) return true;
        start = end + 1;
    }
    return false;
}

EntryKind KindOfEntry(std::uint32_t attributes, std::uint32_t reparseTag) {
    const bool directory = (attributes & AttributeDirectory) != 0;
    // The tag is looked at only when the reparse attribute is set; a tag with the name-surrogate
    // bit, or a tag of 0, makes the entry a link.
    const bool link =
        (attributes & AttributeReparsePoint) != 0 && ((reparseTag & TagNameSurrogate) != 0 || reparseTag == 0);
    if (!link) return directory ? EntryKind::Directory : EntryKind::File;
    // A linked directory is Skipped; a linked file is left to be resolved when it is opened.
    return directory ? EntryKind::Skipped : EntryKind::FileIfItLeadsToOne;
}

}  // namespace Platform::WindowsPath
