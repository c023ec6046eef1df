// The Cast string hash against known values.
#include "cast/cast_hasher.h"

#include <gtest/gtest.h>

#include <string>

TEST(CastHasher, KnownValues) {
    struct Case {
        std::u16string text;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {u"", 0xCBD29CE484222325ull},
        {u"a", 0x7903DC4C8601EC8Cull},
        {u"abc", 0x11BFA2190541574Bull},
        // Only the low byte of a unit counts: U+0161 hashes like "a".
        {u"\u0161", 0x7903DC4C8601EC8Cull},
    };
    for (const Case& c : cases) EXPECT_EQ(Druvo::CastHasher::Compute(c.text), c.hash) << c.text.size();
}
