/*
 * Builds and splits paths as UTF-8 text using the platform's separator, and converts between a
 * path, the system's own string and UTF-16 text. Join, Combine and the splitting functions all
 * find separators through IsSeparator, so on Windows that test comes from WindowsPath::IsSeparator
 * alone. On Windows the conversions use WTF-8, so unpaired surrogates survive a round trip.
 */
#include "platform/paths.h"

#include "platform/text.h"
#include "platform/windows_paths.h"

#include <cstddef>

namespace Platform {

bool HoldsNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }
#ifdef _WIN32
bool HoldsNul(std::u16string_view path) { return path.find(u'\0') != std::u16string_view::npos; }
#endif

namespace Path {
namespace {

#ifdef _WIN32
// "Y:": the current directory of drive Y, to which names join without a separator.
bool IsBareDrive(std::string_view path) { return path.size() == 2 && path[1] == ':'; }
#endif

}  // namespace

bool IsSeparator(char c) {
#ifdef _WIN32
    return WindowsPath::IsSeparator(c);
#else
    return c == '/';
#endif
}

// An empty part is dropped, not joined: Join("", "b") gives "b", not the rooted "/b".
std::string Join(std::string_view first, std::string_view second) {
    if (second.empty()) return std::string(first);
    if (first.empty()) return std::string(second);
    std::string joined(first);
#ifdef _WIN32
    // With "a/" and "b" the result is "a/b", with no doubled separator.
    if (!IsSeparator(joined.back()) && !IsBareDrive(first)) joined += Separator;
#else
    if (!IsSeparator(joined.back())) joined += Separator;
#endif
    joined += second;
    return joined;
}

bool IsRooted(std::string_view path) {
    if (!path.empty() && IsSeparator(path.front())) return true;
#ifdef _WIN32
    // A ':' as the second character is enough, so the drive-relative "Y:in" counts as rooted, and
    // Combine returns it alone.
    if (path.size() >= 2 && path[1] == ':') return true;
#endif
    return false;
}

std::string Combine(std::string_view first, std::string_view second) {
    if (IsRooted(second)) return std::string(second);
#ifdef _WIN32
    // Only a first part in the "\\?\" form takes this route; its prefix is tested on the units
    // decoded from WTF-8.
    if (const std::u16string directory = Text::FromWtf8(first); WindowsPath::IsDevicePath(directory)) {
        return Text::ToWtf8(WindowsPath::Append(directory, Text::FromWtf8(second)));
    }
#endif
    return Join(first, second);
}

std::string GetDirectoryName(std::string_view path) {
    std::size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1])) --i;
    // With no separator, a bare name has no directory.
    if (i == 0) return {};
    std::size_t end = i - 1;
    // Keep a root separator ("/x" has the directory "/").
    while (end > 0 && IsSeparator(path[end - 1])) --end;
    // The run of separators before the name is dropped, so "a//b" gives "a". For "/x", end stops
    // at 0 and the "/" is kept.
    return std::string(path.substr(0, end == 0 ? 1 : end));
}

std::string GetFileName(std::string_view path) {
    std::size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1])) --i;
    return std::string(path.substr(i));
}

std::string GetFileNameWithoutExtension(std::string_view path) {
    std::string name = GetFileName(path);
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".profile" gives "".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string FromSystem(std::basic_string_view<SystemString::value_type> name) {
#ifdef _WIN32
    return Text::ToWtf8(name);
#else
    return std::string(name);
#endif
}

// Elsewhere, ill-formed bytes decode to U+FFFD, so FromText does not always restore the original
// bytes.
std::u16string ToText(std::string_view path) {
#ifdef _WIN32
    return Text::FromWtf8(path);
#else
    return Text::FromUtf8(path);
#endif
}

std::string FromText(std::u16string_view text) {
#ifdef _WIN32
    return Text::ToWtf8(text);
#else
    return Text::ToUtf8(text);
#endif
}

}  // namespace Path
}  // namespace Platform
