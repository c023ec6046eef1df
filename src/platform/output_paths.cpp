// Output paths: refused before anything is created under them.
#include "platform/output_paths.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <algorithm>

namespace Platform::Path {

bool IsReservedDeviceName(std::u16string_view name) {
    std::u16string_view base = name.substr(0, std::min(name.find(u'.'), name.size()));
    while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
    for (const std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
        if (Text::EqualsIgnoreCase(base, device)) return true;
    }
    if (base.size() != 4) return false;
    const std::u16string_view prefix = base.substr(0, 3);
    if (!Text::EqualsIgnoreCase(prefix, u"COM") && !Text::EqualsIgnoreCase(prefix, u"LPT")) return false;
    const char16_t digit = base[3];
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

std::string OutputDirectory(std::u16string_view directory) {
    std::size_t start = 0;
    while (start <= directory.size()) {
        std::size_t end = directory.find_first_of(u"/\\", start);
        if (end == std::u16string_view::npos) end = directory.size();
        const std::u16string_view part = directory.substr(start, end - start);
        bool refused = part == u"." || part == u"..";
#ifdef _WIN32
        refused = refused || IsReservedDeviceName(part);
#endif
        if (refused) {
            throw IOException("The output directory '" + Text::ToUtf8(directory) +
                              "' does not lie below the working directory.");
        }
        start = end + 1;
    }
    return Text::ToUtf8(directory);
}

void CheckOutputFileName([[maybe_unused]] std::u16string_view fileName) {
#ifdef _WIN32
    if (IsReservedDeviceName(fileName)) {
        throw IOException("The output file '" + Text::ToUtf8(fileName) + "' names a device.");
    }
#endif
}

}  // namespace Platform::Path
