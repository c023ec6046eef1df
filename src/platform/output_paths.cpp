// Output paths: refused before anything is created under them.
#include "platform/output_paths.h"

#include "platform/errors.h"
#include "platform/file_errors.h"
#include "platform/paths.h"
#include "platform/system_paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>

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

#ifdef _WIN32
namespace {

// Why Windows would not take the name as it is, or null when it would: it
// opens a device for a device name, and drops a trailing dot or space, so
// "x." would write into "x".
const char* ChangedByWindows(std::u16string_view name) {
    if (IsReservedDeviceName(name)) return "names a device.";
    if (name.ends_with(u'.')) return "ends in a dot that Windows would drop.";
    if (name.ends_with(u' ')) return "ends in a space that Windows would drop.";
    return nullptr;
}

}  // namespace
#endif

std::string OutputDirectory(std::u16string_view directory) {
    std::size_t start = 0;
    while (start <= directory.size()) {
        std::size_t end = directory.find_first_of(u"/\\", start);
        if (end == std::u16string_view::npos) end = directory.size();
        const std::u16string_view part = directory.substr(start, end - start);
        // First, as both also end in a dot.
        if (part == u"." || part == u"..") {
            throw IOException("The output directory '" + Text::ToUtf8(directory) +
                              "' does not lie below the working directory.");
        }
#ifdef _WIN32
        if (const char* reason = ChangedByWindows(part)) {
            throw IOException("The output directory '" + Text::ToUtf8(directory) + "' holds the part '" +
                              Text::ToUtf8(part) + "', which " + reason);
        }
#endif
        start = end + 1;
    }
    return FromText(directory);
}

void CheckOutputFileName([[maybe_unused]] std::u16string_view fileName) {
#ifdef _WIN32
    if (const char* reason = ChangedByWindows(fileName)) {
        throw IOException("The output file '" + Text::ToUtf8(fileName) + "' " + reason);
    }
#endif
}

std::string OutputFilePath(const std::string& directory, std::u16string_view fileName) {
    CheckOutputFileName(fileName);
    std::string path = Join(directory, FromText(fileName));
    const SystemString system = SystemPathOf(path);
    if (HoldsNul(system) || IsTooLong(system)) {
        // Named as creating the directory, then the file, would name it.
        const SystemString parent = SystemPathOf(directory);
        const SystemString& refused = HoldsNul(parent) || IsTooLong(parent) ? parent : system;
        ThrowFileError(HoldsNul(refused) ? EINVAL : ENAMETOOLONG, refused);
    }
    return path;
}

}  // namespace Platform::Path
