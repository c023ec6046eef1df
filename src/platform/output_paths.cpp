// Output paths: refused before anything is created under them.
#include "platform/output_paths.h"

#include "platform/directories.h"
#include "platform/errors.h"
#include "platform/file_errors.h"
#include "platform/paths.h"
#include "platform/short_names.h"
#include "platform/system_paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace Platform::Path {

bool IsReservedDeviceName(std::u16string_view name) {
    std::u16string_view base = name.substr(0, std::min(name.find(u'.'), name.size()));
    while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
    for (const std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
        if (Text::EqualsIgnoreCase(base, device)) return true;
    }
    if (base.size() != 4) return false;
    const std::u16string_view prefix = base.substr(0, 3);
    if (!Text::EqualsIgnoreCase(prefix, u"COM") && !Text::EqualsIgnoreCase(prefix, u"LPT")) return false;
    const char16_t digit = base[3];
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

namespace {

// The parts of a directory path, split at "/" and "\\", empty ones kept.
std::vector<std::u16string_view> PartsOf(std::u16string_view directory) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    while (start <= directory.size()) {
        std::size_t end = directory.find_first_of(u"/\\", start);
        if (end == std::u16string_view::npos) end = directory.size();
        parts.push_back(directory.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

#ifdef _WIN32
[[noreturn]] void RefuseDirectoryPart(std::u16string_view directory, std::u16string_view part, const std::string& reason) {
    throw IOException("The output directory '" + Text::ToUtf8(directory) + "' holds the part '" + Text::ToUtf8(part) +
                      "', which " + reason);
}

[[noreturn]] void RefuseFileName(std::u16string_view fileName, const std::string& reason) {
    throw IOException("The output file '" + Text::ToUtf8(fileName) + "' " + reason);
}

// Why Windows would not take the name as it is, or null when it would: it
// drops a trailing dot or space, so "x." would write into "x", and up to
// Windows 10 it opens the device for a device name with any extension in any
// directory. Windows 11 takes most of those as files; they are refused on
// every version, so that a run writes the same files on all.
const char* ChangedByWindows(std::u16string_view name) {
    if (IsReservedDeviceName(name)) return "names a device.";
    if (name.ends_with(u'.')) return "ends in a dot that Windows would drop.";
    if (name.ends_with(u' ')) return "ends in a space that Windows would drop.";
    return nullptr;
}

// Windows finds an entry by its short name as well as by its own: a part that
// is the short name of an existing entry of another name ("LONGTA~1" beside
// "longtablename") would write into that entry. The parts are the last names
// of the system's path, each looked up from the working directory down; the
// first that does not exist ends the walk, as nothing below it can.
void CheckShortNames(const SystemString& system, std::u16string_view directory, std::u16string_view fileName) {
    std::vector<std::u16string_view> parts;
    std::u16string below;
    for (const std::u16string_view part : PartsOf(directory)) {
        if (part.empty()) continue;
        parts.push_back(part);
        below.append(u"\\").append(part);
    }
    parts.push_back(fileName);
    below.append(u"\\").append(fileName);
    // A path the system formed otherwise is left for it to take as it does.
    if (!system.ends_with(below)) return;
    std::size_t end = system.size() - below.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        end += 1 + parts[i].size();
        const std::optional<EntryNames> entry = FindEntry(system.substr(0, end));
        if (!entry) return;
        if (Text::EqualsIgnoreCase(entry->name, parts[i]) || !Text::EqualsIgnoreCase(entry->shortName, parts[i])) continue;
        const std::string reason = "is the short name of '" + Text::ToUtf8(entry->name) + "'.";
        if (i + 1 == parts.size()) RefuseFileName(fileName, reason);
        RefuseDirectoryPart(directory, parts[i], reason);
    }
}
#else
// The longest name the file system takes where the directory's missing parts
// and the file will be made: that of the nearest directory on the way that
// exists, the working directory at worst (one call once the directory is
// there, as it is for every file after its first). A missing part too long
// fails as making the directory would, naming the directory.
std::size_t CheckNewDirectoryParts(const std::string& directory) {
    const auto upTo = [&](std::size_t end) {
        if (end == 0) return std::string(IsRooted(directory) ? "/" : ".");
        return directory.substr(0, end);
    };
    std::size_t existing = directory.size();
    std::optional<std::size_t> longest = LongestNameIn(upTo(existing));
    while (!longest && existing != 0) {
        const std::size_t separator = directory.rfind('/', existing - 1);
        existing = separator == std::string::npos ? 0 : separator;
        longest = LongestNameIn(upTo(existing));
    }
    // Not even the working directory could be asked: the system decides.
    if (!longest) return SIZE_MAX;
    for (std::size_t start = existing; start < directory.size();) {
        std::size_t end = directory.find('/', start);
        if (end == std::string::npos) end = directory.size();
        if (end - start > *longest) ThrowFileError(ENAMETOOLONG, SystemPathOf(directory));
        start = end + 1;
    }
    return *longest;
}
#endif

}  // namespace

std::string OutputDirectory(std::u16string_view directory) {
    for (const std::u16string_view part : PartsOf(directory)) {
        // First, as both also end in a dot.
        if (part == u"." || part == u"..") {
            throw IOException("The output directory '" + Text::ToUtf8(directory) +
                              "' does not lie below the working directory.");
        }
#ifdef _WIN32
        if (const char* reason = ChangedByWindows(part)) RefuseDirectoryPart(directory, part, reason);
#endif
    }
    return FromText(directory);
}

void CheckOutputFileName([[maybe_unused]] std::u16string_view fileName) {
#ifdef _WIN32
    if (const char* reason = ChangedByWindows(fileName)) RefuseFileName(fileName, reason);
#endif
}

std::string OutputFilePath(const std::string& directory, std::u16string_view fileName) {
    CheckOutputFileName(fileName);
    const std::string name = FromText(fileName);
    std::string path = Join(directory, name);
    const SystemString system = SystemPathOf(path);
    // Refused as creating the directory, then the file, would refuse it.
    const bool refused = HoldsNul(system) || IsTooLong(system);
    if (refused) CheckedSystemPath(directory, EINVAL);
#ifndef _WIN32
    // Elsewhere each file system sets its longest name.
    const std::size_t longest = CheckNewDirectoryParts(directory);
#endif
    if (refused) CheckedSystemPath(path, EINVAL);
#ifdef _WIN32
    CheckShortNames(system, ToText(directory), fileName);
#else
    if (name.size() > longest) ThrowFileError(ENAMETOOLONG, system);
#endif
    return path;
}

}  // namespace Platform::Path
