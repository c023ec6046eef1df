// Console lines go out in chunks: no chunk ends inside a surrogate pair, a
// short write goes on with the rest, a failed one reports what went out.
#include "platform/console.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pairs at every offset: "ab", then a pair, "c", a pair, and so on.
std::u16string TextWithPairs() {
    std::u16string text = u"ab";
    for (int i = 0; i < 9; ++i) {
        text += u"\U0001F600";
        text.append(static_cast<std::size_t>(i % 3), u'c');
    }
    return text;
}

TEST(ConsoleChunks, NeverEndInsideAPairAndGoOnAfterShortWrites) {
    const std::u16string text = TextWithPairs();
    // How much of each chunk the writer takes: all of it, or only its first three units.
    for (const std::size_t takes : {std::size_t{0}, std::size_t{3}}) {
        for (const std::size_t maxUnits : {2u, 3u, 4u, 7u, 16384u}) {
            std::u16string written;
            std::vector<std::u16string> chunks;
            const std::size_t done = Platform::WriteInChunks(text, maxUnits, [&](std::u16string_view chunk) {
                chunks.emplace_back(chunk);
                const std::size_t taken = takes == 0 ? chunk.size() : std::min(chunk.size(), takes);
                written.append(chunk.substr(0, taken));
                return taken;
            });
            EXPECT_EQ(done, text.size()) << maxUnits << " " << takes;
            EXPECT_EQ(written, text) << maxUnits << " " << takes;
            for (const std::u16string& chunk : chunks) {
                EXPECT_LE(chunk.size(), maxUnits);
                // A chunk that ends in a high half is the text's last unit or cut a pair.
                EXPECT_FALSE(Platform::Text::IsHighSurrogate(chunk.back())) << "a pair cut in two, at most " << maxUnits << " units a call";
            }
        }
    }
}

TEST(ConsoleChunks, AFailedWriteReportsWhatWentOut) {
    const std::u16string text = TextWithPairs();
    int calls = 0;
    const std::size_t done = Platform::WriteInChunks(text, 5, [&](std::u16string_view chunk) -> std::size_t {
        return ++calls <= 2 ? chunk.size() : 0;
    });
    EXPECT_EQ(calls, 3);
    // "ab" and a whole pair (five units would cut the next one), then a pair, "c" and a pair.
    EXPECT_EQ(done, 9u);
}

}  // namespace
