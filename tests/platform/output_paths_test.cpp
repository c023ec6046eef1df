// The rules for output paths: below the working directory, and on Windows
// nothing that the system would rename or read as a device.
#include "platform/output_paths.h"

#include "platform/errors.h"
#include "platform/text.h"
#include "support/expect_throw.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Platform::Path::CheckOutputFileName;
using Platform::Path::IsReservedDeviceName;
using Platform::Path::OutputDirectory;

const std::string Device = "names a device.";
const std::string Dot = "ends in a dot that Windows would drop.";
const std::string Space = "ends in a space that Windows would drop.";

TEST(OutputPaths, KnowsTheDeviceNamesWindowsReserves) {
    for (const std::u16string_view name : {u"CON", u"con", u"Nul.txt", u"AUX.a.b", u"com1", u"LPT9", u"COM\u00B9", u"PRN  ",
                                           u"CONIN$", u"conout$", u"CoNoUt$.txt", u"conin$.txt.binfbx.cast", u"CONOUT$ "}) {
        EXPECT_TRUE(IsReservedDeviceName(name)) << Platform::Text::ToUtf8(name);
    }
    for (const std::u16string_view name : {u"CONSOLE", u"COM0", u"COM10", u"LPT", u"xNUL", u"", u"NUL_x", u"CONIN",
                                           u"CONOUT", u"CONERR$", u"CONIN$$", u"xCONOUT$", u"CONOUT$x.txt"}) {
        EXPECT_FALSE(IsReservedDeviceName(name)) << Platform::Text::ToUtf8(name);
    }
}

TEST(OutputPaths, RejectsDirectoriesThatLeaveTheWorkingDirectory) {
    EXPECT_EQ(OutputDirectory(u"d/e\u00E9"), "d/e\xC3\xA9");
    EXPECT_EQ(OutputDirectory(u"d.e/.git/ f/a .b"), "d.e/.git/ f/a .b");
    // Both end in a dot, and may come before a part Windows would refuse: they are named for leaving.
    for (const std::u16string_view directory : {u"..", u"../e", u"d/.", u"d\\..\\e", u"d//./e", u"../nul", u"./x."}) {
        const std::string text = Platform::Text::ToUtf8(directory);
        EXPECT_THROW_MSG(OutputDirectory(directory), Platform::IOException,
                         "The output directory '" + text + "' does not lie below the working directory.");
    }
}

// Windows maps device names to devices and drops a trailing dot or space
// from each part, so "x." would write into "x" and "..." into "..";
// elsewhere these are ordinary names.
TEST(OutputPaths, RejectsDirectoriesThatWindowsWouldRenameOnWindowsOnly) {
    struct Case {
        std::u16string_view directory;
        std::string part;
        std::string reason;
    };
    const Case cases[] = {
        {u"d/nul", "nul", Device},
        {u"CONOUT$/e", "CONOUT$", Device},
        {u"d/conin$.txt", "conin$.txt", Device},
        {u"x.", "x.", Dot},
        {u"...", "...", Dot},
        {u"d\\e.\\f", "e.", Dot},
        {u"d/sp ", "sp ", Space},
        {u"nul./e", "nul.", Device},
        {u"con /e", "con ", Device},
        {u"a .", "a .", Dot},
        {u"a. /b", "a. ", Space},
        {u"sp /x./nul", "sp ", Space},
    };
    for (const Case& c : cases) {
        const std::string text = Platform::Text::ToUtf8(c.directory);
#ifdef _WIN32
        EXPECT_THROW_MSG(OutputDirectory(c.directory), Platform::IOException,
                         "The output directory '" + text + "' holds the part '" + c.part + "', which " + c.reason);
#else
        EXPECT_EQ(OutputDirectory(c.directory), text);
#endif
    }
}

TEST(OutputPaths, RejectsFileNamesThatWindowsWouldChangeOnWindowsOnly) {
    struct Case {
        std::u16string_view name;
        std::string reason;
    };
    const Case cases[] = {
        {u"CON.binfbx.cast", Device},
        {u"CONOUT$.binfbx.cast", Device},
        {u"conin$.txt.binfbx.cast", Device},
        {u"m.", Dot},
        {u"m .", Dot},
        {u"m ", Space},
        {u"m. ", Space},
        {u"nul.", Device},
    };
    for (const Case& c : cases) {
        const std::string text = Platform::Text::ToUtf8(c.name);
#ifdef _WIN32
        EXPECT_THROW_MSG(CheckOutputFileName(c.name), Platform::IOException, "The output file '" + text + "' " + c.reason);
#else
        EXPECT_NO_THROW(CheckOutputFileName(c.name)) << text;
#endif
    }
    for (const std::u16string_view name : {u"CONSOLE.binfbx.cast", u"m.binfbx.cast", u".cast", u" m"}) {
        EXPECT_NO_THROW(CheckOutputFileName(name)) << Platform::Text::ToUtf8(name);
    }
}

}  // namespace
