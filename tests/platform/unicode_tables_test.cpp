// The text layer's own case and white-space tables against ICU, for every
// UTF-16 code unit: names compare and hash the same on every build. The tables
// are pinned to one Unicode version; ICU is whatever the machine has, so the
// comparison is exact when the versions agree and follows Unicode's stability
// rules when ICU is newer.
#include "platform/text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using namespace Platform::Text;

namespace {

// The tables' own version, read off their generated header by the build.
constexpr char TablesVersionText[] = SORVANE_UNICODE_TABLES_VERSION;

struct CaseTable {
    std::function<char16_t(char16_t)> upper;
    std::function<char16_t(char16_t)> lower;
    std::function<bool(char16_t)> whiteSpace;
};

const CaseTable Compiled{ToUpperInvariant, ToLowerInvariant, IsWhiteSpace};

struct Comparison {
    std::vector<std::string> failures;
    // Units the tables leave as themselves that a newer Unicode pairs with a
    // character the tables' version did not have yet.
    std::vector<std::string> gainedPairs;
};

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

std::string VersionText(const UVersionInfo version) {
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    return text;
}

int CompareVersions(const UVersionInfo a, const UVersionInfo b) { return std::memcmp(a, b, U_MAX_VERSION_LENGTH); }

struct Versions {
    UVersionInfo tables;
    UVersionInfo icu;
    // ICU's version against the tables': below 0 older, 0 the same, above 0 newer.
    int icuOrder;
    Versions() {
        u_versionFromString(tables, TablesVersionText);
        u_getUnicodeVersion(icu);
        icuOrder = CompareVersions(icu, tables);
    }
};

// Assigned by the tables' version: the unit's age is known and not newer.
bool AssignedBy(UChar32 code, const UVersionInfo tables) {
    UVersionInfo age;
    u_charAge(code, age);
    static constexpr UVersionInfo Unassigned{};
    return CompareVersions(age, Unassigned) != 0 && CompareVersions(age, tables) <= 0;
}

// One direction of a unit's case mapping, the table's against ICU's. With ICU
// newer, a mapping the table has must be unchanged (Unicode keeps case pairs),
// and a unit the table leaves alone may have gained one only with a character
// that is newer than the tables: two characters that were no pair then never
// become one.
void CompareMapping(const char* direction, char16_t unit, char16_t table, char16_t icu, const Versions& versions,
                    Comparison& result) {
    if (table == icu) return;
    const std::string what = Hex(unit) + ": " + direction + " " + Hex(table) + " (ICU " + Hex(icu) + ")";
    if (versions.icuOrder > 0 && table == unit &&
        !(AssignedBy(unit, versions.tables) && AssignedBy(icu, versions.tables))) {
        result.gainedPairs.push_back(what);
        return;
    }
    result.failures.push_back(what);
}

Comparison CompareWithIcu(const CaseTable& table, const Versions& versions) {
    Comparison result;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const auto unit = static_cast<char16_t>(code);
        const auto point = static_cast<UChar32>(code);
        CompareMapping("upper", unit, table.upper(unit), OneUnit(unit, u_toupper(point)), versions, result);
        CompareMapping("lower", unit, table.lower(unit), OneUnit(unit, u_tolower(point)), versions, result);
        const bool white = u_isUWhiteSpace(point) != 0;
        if (table.whiteSpace(unit) != white)
            result.failures.push_back(Hex(code) + ": white space " + std::to_string(!white) + " (ICU " +
                                      std::to_string(white) + ")");
    }
    return result;
}

// ICU older than the tables cannot judge them: the reason, or empty text.
std::string WhyIcuCannotJudge(const Versions& versions) {
    if (versions.icuOrder >= 0) return {};
    return "ICU's Unicode " + VersionText(versions.icu) + " is older than the tables' Unicode " + TablesVersionText;
}

}  // namespace

TEST(UnicodeTables, MatchIcuForEveryUnit) {
    const Versions versions;
    if (const std::string why = WhyIcuCannotJudge(versions); !why.empty()) GTEST_SKIP() << why;
    const Comparison comparison = CompareWithIcu(Compiled, versions);

    // A whole Unicode version apart would print thousands of lines.
    for (std::size_t i = 0; i < comparison.failures.size() && i < 20; ++i) ADD_FAILURE() << comparison.failures[i];
    EXPECT_EQ(comparison.failures.size(), 0u) << "units differing from ICU's Unicode " << VersionText(versions.icu)
                                              << ", the tables being Unicode " << TablesVersionText;
    if (!comparison.gainedPairs.empty()) {
        std::cout << "Note: ICU's Unicode " << VersionText(versions.icu) << " is newer than the tables' Unicode "
                  << TablesVersionText << "; " << comparison.gainedPairs.size()
                  << " units they leave as themselves have since gained a case mapping with a newer character:\n";
        for (const std::string& pair : comparison.gainedPairs) std::cout << "  " << pair << '\n';
    }
}

// Whatever ICU's version, the comparison must catch tables that are wrong.
TEST(UnicodeTables, TheIcuComparisonFailsAlteredTables) {
    const Versions versions;
    if (const std::string why = WhyIcuCannotJudge(versions); !why.empty()) GTEST_SKIP() << why;
    const auto with = [](const std::function<char16_t(char16_t)>& mapping, char16_t altered, char16_t to) {
        return [mapping, altered, to](char16_t unit) { return unit == altered ? to : mapping(unit); };
    };
    const auto whiteFlipped = [](char16_t altered) {
        return [altered](char16_t unit) { return Compiled.whiteSpace(unit) != (unit == altered); };
    };
    const struct {
        const char* what;
        CaseTable table;
    } cases[] = {
        {"a case pair dropped",
         {with(Compiled.upper, u'a', u'a'), with(Compiled.lower, u'A', u'A'), Compiled.whiteSpace}},
        {"a mapping moved", {Compiled.upper, with(Compiled.lower, u'\u00C0', u'\u00E1'), Compiled.whiteSpace}},
        {"a mapping invented", {with(Compiled.upper, u'1', u'2'), Compiled.lower, Compiled.whiteSpace}},
        {"white space lost", {Compiled.upper, Compiled.lower, whiteFlipped(u'\u3000')}},
        {"white space gained", {Compiled.upper, Compiled.lower, whiteFlipped(u'x')}},
    };
    for (const auto& alteration : cases)
        EXPECT_FALSE(CompareWithIcu(alteration.table, versions).failures.empty()) << alteration.what;
}
