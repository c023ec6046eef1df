#include "platform/text.h"

#include <gtest/gtest.h>

using namespace Platform::Text;

TEST(Text, Utf8DecodingReplacesEachMaximalInvalidSubpart) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xFF", u"\uFFFD"},
        {"a\xE2\x82", u"a\uFFFD"},          // cut-short sequence: one replacement
        {"\xE2\x82" "a", u"\uFFFD" "a"},    // bad continuation
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate is not valid
        {"\xC0\xAF", u"\uFFFD\uFFFD"},      // overlong
    };
    for (const Case& c : cases) EXPECT_EQ(FromUtf8(c.bytes), c.text) << c.bytes;
}

TEST(Text, Utf8EncodingWritesUnpairedSurrogatesAsReplacement) {
    EXPECT_EQ(ToUtf8(u"ab"), "ab");
    EXPECT_EQ(ToUtf8(u"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    const std::u16string lone{char16_t(0xD800), u'x'};
    EXPECT_EQ(ToUtf8(lone), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf8Length(lone), 4u);
    EXPECT_EQ(Utf8Length(u"\U0001F600\u00E9"), 6u);
}

TEST(Text, AsciiCountsASurrogatePairAsOneCharacter) {
    EXPECT_EQ(ToAscii(u"a\u00E9b"), "a?b");
    EXPECT_EQ(ToAscii(u"\U0001F600"), "?");
}

TEST(Text, CaseInsensitiveComparisonAndHash) {
    EXPECT_TRUE(EqualsIgnoreCase(u"Hero", u"hERO"));
    EXPECT_TRUE(EqualsIgnoreCase(u"\u00E9T\u00C9", u"\u00C9t\u00E9"));
    EXPECT_FALSE(EqualsIgnoreCase(u"hero", u"heros"));
    EXPECT_EQ(HashIgnoreCase(u"Body.BINFBX"), HashIgnoreCase(u"body.binfbx"));
    EXPECT_TRUE(EndsWithIgnoreCase(u"a.RMDTOC", u".rmdtoc"));
    EXPECT_FALSE(EndsWithIgnoreCase(u"a.rmdtoc.bak", u".rmdtoc"));
}

TEST(Text, WhiteSpaceIsTheUnicodeProperty) {
    for (char16_t c : {u' ', u'\t', u'\n', char16_t(0x00A0), char16_t(0x2028), char16_t(0x3000)}) {
        EXPECT_TRUE(IsWhiteSpace(c)) << int(c);
    }
    for (char16_t c : {u'a', u'_', char16_t(0x200B)}) EXPECT_FALSE(IsWhiteSpace(c)) << int(c);
    EXPECT_TRUE(IsEmptyOrWhiteSpace(u""));
    EXPECT_TRUE(IsEmptyOrWhiteSpace(u" \t"));
    EXPECT_FALSE(IsEmptyOrWhiteSpace(u" a"));
}
