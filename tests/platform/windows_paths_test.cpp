// The text work behind every path the Windows build hands to the system, and
// what its listing makes of an entry: plain text and numbers, checked on every
// build.
#include "platform/text.h"
#include "platform/windows_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace Platform::WindowsPath;

std::string Shown(std::u16string_view text) { return Platform::Text::ToUtf8(text); }

// Every operation of the Windows build reaches the system in the
// extended-length form, which takes paths far past 260 characters whatever
// the system's long-path setting; messages name the path without its prefix.
TEST(ExtendedPaths, PrefixDriveAndNetworkPathsAndLeaveDevicePaths) {
    struct Case {
        std::u16string full, extended;
    };
    const Case cases[] = {
        {uR"(C:\data\x)", uR"(\\?\C:\data\x)"},
        {uR"(C:\)", uR"(\\?\C:\)"},
        {uR"(\\server\share\x)", uR"(\\?\UNC\server\share\x)"},
        {uR"(\\?\C:\x\..\y)", uR"(\\?\C:\x\..\y)"},
        {uR"(\\.\CONOUT$)", uR"(\\.\CONOUT$)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToExtendedLength(c.full), c.extended) << Shown(c.full);
        if (!IsDevicePath(c.full)) {
            EXPECT_EQ(FromExtendedLength(c.extended), c.full) << Shown(c.full);
        }
    }
    EXPECT_EQ(FromExtendedLength(uR"(\\.\CONOUT$)"), uR"(\\.\CONOUT$)");
}

// Below a directory the system takes exactly as it is, a name is joined with
// one separator, also below a root or a directory typed with a trailing one
// (where the system would not fold a doubled separator), and a relative
// reference has its "." and ".." resolved here, never above the root.
TEST(ExtendedPaths, AppendJoinsOnceAndResolvesDotPartsBelowTheRoot) {
    struct Case {
        std::u16string directory, relative, joined;
    };
    const Case cases[] = {
        {uR"(\\?\D:\)", u"name", uR"(\\?\D:\name)"},
        {uR"(\\?\D:\data\)", u"name", uR"(\\?\D:\data\name)"},
        {uR"(\\?\D:\data\)", u"*", uR"(\\?\D:\data\*)"},
        {uR"(\\?\C:)", u"x", uR"(\\?\C:\x)"},
        {uR"(\\?\UNC\server\share\)", u"x", uR"(\\?\UNC\server\share\x)"},
        // Names the ordinary rules would change stay as they are.
        {uR"(\\?\C:\in\d.)", u"sample.pak.", uR"(\\?\C:\in\d.\sample.pak.)"},
        {uR"(\\?\C:\in)", u"AUX.bin.pak", uR"(\\?\C:\in\AUX.bin.pak)"},
        {uR"(\\?\C:\in)", u"d \\x ", uR"(\\?\C:\in\d \x )"},
        {uR"(\\?\C:\in)", u"...", uR"(\\?\C:\in\...)"},
        // What the system would do to an ordinary path is done here.
        {uR"(\\?\C:\in\tables)", u"../packs/./a.pak", uR"(\\?\C:\in\packs\a.pak)"},
        {uR"(\\?\C:\in)", uR"(a\\b\)", uR"(\\?\C:\in\a\b)"},
        {uR"(\\?\C:\in)", uR"(a\..)", uR"(\\?\C:\in)"},
        {uR"(\\?\C:\in)", uR"(..\..\..\x.pak)", uR"(\\?\C:\x.pak)"},
        {uR"(\\?\UNC\server\share\in)", uR"(..\..\x)", uR"(\\?\UNC\server\share\x)"},
        {uR"(\\?\Volume{1}\in)", uR"(..\..\x)", uR"(\\?\Volume{1}\x)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Append(c.directory, c.relative), c.joined) << Shown(c.directory) << " + " << Shown(c.relative);
    }
}

TEST(ExtendedPaths, ParentStopsAtTheRoot) {
    struct Case {
        std::u16string path, parent;
    };
    const Case cases[] = {
        {uR"(\\?\C:\in\x)", uR"(\\?\C:\in)"},
        {uR"(\\?\C:\in\d.\)", uR"(\\?\C:\in)"},
        {uR"(\\?\C:\x)", uR"(\\?\C:\)"},
        {uR"(\\?\C:\)", u""},
        {uR"(\\?\UNC\server\share\x)", uR"(\\?\UNC\server\share\)"},
        {uR"(\\?\UNC\server\share)", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(ParentOf(c.path), c.parent) << Shown(c.path);
}

TEST(ExtendedPaths, TooLongForThePathOrForOneName) {
    const std::u16string prefix = uR"(\\?\C:\)";
    EXPECT_FALSE(IsTooLong(prefix + std::u16string(MaxNameUnits, u'a')));
    EXPECT_TRUE(IsTooLong(prefix + std::u16string(MaxNameUnits + 1, u'a') + u"\\x"));
    std::u16string longest = prefix;
    while (longest.size() + 101 < MaxPathUnits) longest += std::u16string(100, u'a') + u'\\';
    longest.resize(MaxPathUnits - 1, u'b');
    EXPECT_FALSE(IsTooLong(longest));
    EXPECT_TRUE(IsTooLong(longest + u'b'));
}

// A reparse point stands for another name only when its tag says so; every
// other one is what its attributes say.
TEST(DirectoryEntries, OnlyNameSurrogatesAreTakenForLinks) {
    constexpr std::uint32_t File = 0x20;  // an ordinary file, ready for archiving
    constexpr std::uint32_t Directory = AttributeDirectory;
    constexpr std::uint32_t Reparse = AttributeReparsePoint;
    struct Case {
        const char* what;
        std::uint32_t attributes, tag;
        EntryKind kind;
    };
    const Case cases[] = {
        {"file", File, 0, EntryKind::File},
        {"directory", Directory, 0, EntryKind::Directory},
        {"directory symbolic link", Directory | Reparse, 0xA000000C, EntryKind::Skipped},
        {"junction or mounted volume", Directory | Reparse, 0xA0000003, EntryKind::Skipped},
        {"reparse directory without a tag (a host's link under wine)", Directory | Reparse, 0, EntryKind::Skipped},
        {"cloud folder with files on demand", Directory | Reparse, 0x9000701A, EntryKind::Directory},
        {"file symbolic link", File | Reparse, 0xA000000C, EntryKind::FileIfItLeadsToOne},
        {"reparse file without a tag", File | Reparse, 0, EntryKind::FileIfItLeadsToOne},
        {"cloud file placeholder", File | Reparse, 0x9000001A, EntryKind::File},
        {"deduplicated file", File | Reparse, 0x80000013, EntryKind::File},
    };
    for (const Case& c : cases) EXPECT_EQ(KindOfEntry(c.attributes, c.tag), c.kind) << c.what;
}

}  // namespace
