// The text layer's own case and white-space tables against ICU, for every
// UTF-16 code unit: names compare and hash the same on every build.
#include "platform/text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <string>

using namespace Platform::Text;

namespace {

// ICU maps code points; one unit maps to one unit, so a surrogate, or a
// mapping that would need two units, leaves the unit as it is.
char16_t OneUnit(char16_t unit, UChar32 mapped) {
    if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
    return mapped < 0x10000 ? static_cast<char16_t>(mapped) : unit;
}

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", value);
    return text;
}

std::string IcuUnicodeVersion() {
    UVersionInfo version;
    u_getUnicodeVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    return text;
}

}  // namespace

TEST(UnicodeTables, MatchIcuForEveryUnit) {
    int mismatches = 0;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const auto unit = static_cast<char16_t>(code);
        const char16_t upper = OneUnit(unit, u_toupper(static_cast<UChar32>(code)));
        const char16_t lower = OneUnit(unit, u_tolower(static_cast<UChar32>(code)));
        const bool white = u_isUWhiteSpace(static_cast<UChar32>(code)) != 0;
        if (ToUpperInvariant(unit) == upper && ToLowerInvariant(unit) == lower && IsWhiteSpace(unit) == white) continue;
        // A whole Unicode version apart would print thousands of lines.
        if (++mismatches > 20) continue;
        ADD_FAILURE() << Hex(code) << ": upper " << Hex(ToUpperInvariant(unit)) << " (ICU " << Hex(upper) << "), lower "
                      << Hex(ToLowerInvariant(unit)) << " (ICU " << Hex(lower) << "), white space "
                      << IsWhiteSpace(unit) << " (ICU " << white << ")";
    }
    EXPECT_EQ(mismatches, 0) << "units differing from ICU, whose Unicode version is " << IcuUnicodeVersion();
}
