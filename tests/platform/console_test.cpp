// Console lines go out in chunks: no chunk ends inside a surrogate pair, a
// short write goes on with the rest, a failed one reports what went out. A
// line the console refuses follows as bytes; bytes that fail end the run,
// unless their reader has gone away.
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "support/expect_throw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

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

TEST(ConsoleLines, FailedWritesEndTheRunUnlessTheReaderHasGone) {
    using Sorvane::Testing::Thrown;
    const std::string text = "h\xC3\xA9ro \xF0\x9F\x98\x80";  // "h\u00E9ro" and a pair
    const std::u16string units = u"h\u00E9ro \U0001F600" + std::u16string(Platform::NewLine.begin(), Platform::NewLine.end());
    const std::string line = text + std::string(Platform::NewLine);
    constexpr std::size_t NoConsole = 0;
    constexpr std::size_t All = std::numeric_limits<std::size_t>::max();
    const Thrown none;
    const Thrown full{"System.IO.IOException", std::strerror(ENOSPC)};
    struct Case {
        const char* name;
        std::size_t consoleTakes;  // units the console takes before it refuses
        int bytesError;
        std::u16string toConsole;
        std::string asBytes;
        Thrown thrown;
        Platform::LineOutcome outcome = Platform::LineOutcome::Written;
    };
    const std::vector<Case> cases = {
        {"bytes", NoConsole, 0, u"", line, none},
        {"bytes on a full disk", NoConsole, ENOSPC, u"", line, full},
        {"bytes to a pipe whose reader has gone", NoConsole, EPIPE, u"", line, none, Platform::LineOutcome::ReaderGone},
        {"a console, the bytes never needed", All, ENOSPC, units, "", none},
        // The rest of the line after "h\u00E9", as UTF-8.
        {"a console that refuses the rest", 2, 0, units.substr(0, 2), line.substr(3), none},
        {"a console that refuses the rest, and bytes on a full disk", 2, ENOSPC, units.substr(0, 2), line.substr(3), full},
    };
    for (const Case& c : cases) {
        std::u16string toConsole;
        std::string asBytes;
        Platform::LineWriters writers;
        if (c.consoleTakes != NoConsole) {
            writers.console = [&](std::u16string_view chunk) {
                const std::size_t taken = std::min(chunk.size(), c.consoleTakes - std::min(c.consoleTakes, toConsole.size()));
                toConsole.append(chunk.substr(0, taken));
                return taken;
            };
        }
        writers.bytes = [&](std::string_view bytes) {
            asBytes.append(bytes);
            return c.bytesError;
        };
        Platform::LineOutcome outcome = Platform::LineOutcome::Written;
        EXPECT_EQ(Sorvane::Testing::ThrownBy([&] { outcome = Platform::WriteLineThrough(text, writers); }), c.thrown) << c.name;
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(toConsole, c.toConsole) << c.name;
        EXPECT_EQ(asBytes, c.asBytes) << c.name;
    }
}

#ifdef _WIN32
// The runtime says EINVAL for a pipe whose reader has gone; the system's code
// tells it from a real EINVAL. Under wine a pipe of the host's says it is no
// longer connected.
TEST(ConsoleLines, TheSystemCodesOfAGoneReaderAreEPIPE) {
    struct Case {
        unsigned long systemError;
        int runtimeError;
        int error;
    };
    const std::vector<Case> cases = {
        {ERROR_NO_DATA, EINVAL, EPIPE},
        {ERROR_BROKEN_PIPE, EINVAL, EPIPE},
        {ERROR_PIPE_NOT_CONNECTED, EINVAL, EPIPE},
        {ERROR_DISK_FULL, ENOSPC, ENOSPC},
        {ERROR_INVALID_PARAMETER, EINVAL, EINVAL},
        {0, 0, EIO},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::BytesError(c.runtimeError, c.systemError), c.error) << c.systemError;
    }
}
#endif

// A name that is not valid UTF-16 reaches a console unit for unit; as bytes
// on Windows it becomes valid UTF-8, on Linux it stays the bytes it was.
TEST(ConsoleLines, AnUnpairedSurrogateAsBytesAndOnAConsole) {
    const std::string text = "a\xED\xA0\x80" "b";
    std::u16string toConsole;
    std::string asBytes;
    Platform::LineWriters writers;
    writers.bytes = [&](std::string_view bytes) {
        asBytes.append(bytes);
        return 0;
    };
    Platform::WriteLineThrough(text, writers);
#ifdef _WIN32
    EXPECT_EQ(asBytes, "a\xEF\xBF\xBD" "b\r\n");
#else
    EXPECT_EQ(asBytes, text + "\n");
#endif
    writers.console = [&](std::u16string_view chunk) {
        toConsole.append(chunk);
        return chunk.size();
    };
    Platform::WriteLineThrough(text, writers);
    EXPECT_EQ(toConsole, u"a\xD800" u"b" + std::u16string(Platform::NewLine.begin(), Platform::NewLine.end()));
}

}  // namespace
