// Name checks shared by the directory and file constructors.
#include "io/node_name.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace Ostrel::IO::FileSystem {

namespace {

// True for the nine punctuation units listed and for every unit below 0x20, so NUL, tab and the
// other control characters are refused too; letters outside ASCII pass.
bool IsInvalidNameUnit(char16_t unit) {
    switch (unit) {
        case u'"':
        case u'<':
        case u'>':
        case u'|':
        case u':':
        case u'*':
        case u'?':
        case u'\\':
        case u'/': return true;
        default: return unit < 0x20;
    }
}

}  // namespace

// The blank check runs first, so a name of only spaces gets the null-argument error and never
// reaches the per-unit scan; the scan then stops at the first refused unit.
void ValidateNodeName(std::u16string_view name) {
    if (Platform::Text::IsEmptyOrWhiteSpace(name)) throw Platform::ArgumentNullException("Empty name provided.", "name");
    for (const char16_t unit : name) {
        if (IsInvalidNameUnit(unit)) throw Platform::ArgumentException("Name contains invalid characters.", "name");
    }
}

}  // namespace Ostrel::IO::FileSystem

namespace Ostrel::IO::FileSystem {

// With path "a" and part "b" the result is "a", the separator, then "b"; an empty part returns
// early, which is how a root's empty name adds no separator.
void AppendPathPart(std::u16string& path, std::u16string_view part) {
    if (part.empty()) return;
    if (!path.empty()) path.push_back(static_cast<char16_t>(Platform::Path::Separator));
    path.append(part);
}

}  // namespace Ostrel::IO::FileSystem
