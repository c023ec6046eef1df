#include "platform/text.h"

#include <gtest/gtest.h>

#include <initializer_list>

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

// Generalized UTF-8 writes an unpaired surrogate in its own three-byte form,
// so that text that is not valid UTF-16 (a name Windows allows) comes back
// unit for unit; valid text is exactly its UTF-8.
TEST(Text, GeneralizedUtf8KeepsEveryUnit) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    const Case cases[] = {
        {u"abc", "abc"},
        {u"\u00E9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"},
        {{char16_t(0xD800)}, "\xED\xA0\x80"},
        {{u'a', char16_t(0xDFFF), u'.', u'x'}, "a\xED\xBF\xBF.x"},
        {{char16_t(0xD83D), u'x'}, "\xED\xA0\xBDx"},  // a high half without its low one
        {{char16_t(0xDC00), char16_t(0xD800)}, "\xED\xB0\x80\xED\xA0\x80"},  // halves the wrong way round
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWtf8(c.text), c.bytes) << c.bytes;
        EXPECT_EQ(FromWtf8(c.bytes), c.text) << c.bytes;
    }
    // Any other bad byte is replaced as in UTF-8, which refuses the surrogate form.
    EXPECT_EQ(FromWtf8("\xFF\xC0\xAF\xE2\x82"), u"\uFFFD\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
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
