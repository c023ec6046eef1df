// Wildcard matching of node names, fast paths and DOS wildcards.
#include "io/name_pattern.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using Ostrel::IO::FileSystem::NamePattern;

namespace {

// One pattern, one name, and whether the pattern should match it.
struct Case {
    std::u16string pattern;
    std::u16string name;
    bool matches;
};

// Replaces each unit at or above 0x80 with '#', so the failure messages stay plain ASCII.
std::string Show(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '#';
    return out;
}

// A fresh NamePattern is built for every case, so no case depends on another.
void ExpectCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.matches)
            << "pattern '" << Show(c.pattern) << "' name '" << Show(c.name) << "'";
    }
}

}  // namespace

// An empty pattern or name matches nothing, not even '*'.
TEST(NamePattern, EmptyPatternOrNameNeverMatches) {
    ExpectCases({
        {u"", u"a", false},
        {u"", u"", false},
        {u"*", u"", false},
        {u"?", u"", false},
        {u"<", u"", false},
    });
}

// A leading star followed by literal text compares only the end of the name, ignoring case.
// "*.binfbx" matches ".binfbx" because the star may match nothing. É and é also fold together.
TEST(NamePattern, StarAndSuffixIgnoreCase) {
    ExpectCases({
        {u"*", u"anything at all", true},
        {u"*.binfbx", u"body.binfbx", true},
        {u"*.binfbx", u"BODY.BINFBX", true},
        {u"*.binfbx", u".binfbx", true},
        {u"*.binfbx", u"body.binfbx.bak", false},
        {u"*.binfbx", u"binfbx", false},
        {u"*\u00E9", u"CAF\u00C9", true},
        // The text after a leading star is literal, a backslash included.
        {u"*\\x", u"a\\x", true},
        {u"*\\x", u"ax", false},
    });
}

// '?' takes exactly one character, a dot included. A pattern with no wildcards must match the
// whole name, ignoring case. "*.*" needs a dot in the name.
TEST(NamePattern, GeneralExpressions) {
    ExpectCases({
        {u"h*", u"hero", true},
        {u"h*", u"heads", true},
        {u"h*", u"characters", false},
        {u"H*S", u"heads", true},
        {u"?", u"a", true},
        {u"?", u"ab", false},
        {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},
        {u"a?c", u"a.c", true},
        {u"**", u"x", true},
        {u"*a*b", u"xAyB", true},
        {u"*a*b", u"xaybz", false},
        {u"a*b*c", u"abbbc", true},
        {u"a*b*c", u"acb", false},
        {u"*.*", u"noext", false},
        {u"*.*", u"a.b", true},
        {u"hero", u"HERO", true},
        {u"hero", u"heros", false},
    });
}

// Per the cases below, '>' and '"' may vanish only at a dot or at the end of the name, and '<'
// cannot run past the last dot.
TEST(NamePattern, DosWildcards) {
    ExpectCases({
        // '>' is one character, or nothing at a dot or at the end of the name.
        {u">", u"a", true},
        {u">", u"ab", false},
        {u">", u".", false},
        {u"a>", u"a", true},
        {u">>>", u"ab", true},
        {u"a>.txt", u"a.txt", true},
        {u"a>.txt", u"ab.txt", true},
        {u"a>.txt", u"abc.txt", false},
        {u"a>>>.b", u"a.b", true},
        // '"' is a dot, or nothing at the end of the name.
        {u"a\"", u"a", true},
        {u"a\"", u"a.", true},
        {u"a\"b", u"a.b", true},
        {u"a\"b", u"ab", false},
        // '<' runs over anything but the name's last dot.
        {u"<", u"readme", true},
        {u"<", u"a.b", false},
        {u"<.txt", u"a.txt", true},
        {u"<.txt", u"a.b.txt", true},
        {u"<.txt", u"a.txt.bak", false},
        {u"<b", u"a.b", false},
        {u"<.<", u"a.b.c", true},
        {u"<\"", u"readme", true},
        {u"<\"", u"read.me", false},
    });
}

// An escaped letter is still compared ignoring case: "\\a?" matches "AB".
TEST(NamePattern, BackslashEscapesTheNextCharacter) {
    ExpectCases({
        {u"a\\*", u"a*", true},
        {u"a\\*", u"ab", false},
        {u"\\?b", u"?b", true},
        {u"\\?b", u"ab", false},
        {u"\\a?", u"AB", true},
        // A trailing backslash stands for itself.
        {u"a\\", u"a", false},
        {u"a\\", u"a\\", true},
    });
}

// Each '?' takes exactly one character, so a pattern of 100 accepts only 100 characters unless a
// star follows it.
TEST(NamePattern, LongPatternsCountEveryPosition) {
    const std::u16string hundred(100, u'?');
    EXPECT_TRUE(NamePattern(hundred).Matches(std::u16string(100, u'x')));
    EXPECT_FALSE(NamePattern(hundred).Matches(std::u16string(99, u'x')));
    EXPECT_FALSE(NamePattern(hundred).Matches(std::u16string(101, u'x')));
    EXPECT_TRUE(NamePattern(hundred + u"*").Matches(std::u16string(150, u'x')));
}

// The name is 4000 'a's and each pattern has fifteen stars or '<'. The results must come back in
// bounded time.
TEST(NamePattern, DecidesManyStarsWithoutBacktracking) {
    // A backtracking matcher needs exponential time here.
    const std::u16string name(4000, u'a');
    EXPECT_FALSE(NamePattern(u"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b").Matches(name));
    EXPECT_TRUE(NamePattern(u"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a?").Matches(name));
    EXPECT_FALSE(NamePattern(u"<a<a<a<a<a<a<a<a<a<a<a<a<a<a<ab").Matches(name));
}
