// The rules for output paths: below the working directory, never a device on Windows.
#include "platform/output_paths.h"

#include "platform/errors.h"
#include "platform/text.h"
#include "support/expect_throw.h"

#include <gtest/gtest.h>

namespace {

using Platform::Path::CheckOutputFileName;
using Platform::Path::IsReservedDeviceName;
using Platform::Path::OutputDirectory;

TEST(OutputPaths, KnowsTheDeviceNamesWindowsReserves) {
    for (const std::u16string_view name : {u"CON", u"con", u"Nul.txt", u"AUX.a.b", u"com1", u"LPT9", u"COM\u00B9", u"PRN  "}) {
        EXPECT_TRUE(IsReservedDeviceName(name)) << Platform::Text::ToUtf8(name);
    }
    for (const std::u16string_view name : {u"CONSOLE", u"COM0", u"COM10", u"LPT", u"xNUL", u"", u"NUL_x"}) {
        EXPECT_FALSE(IsReservedDeviceName(name)) << Platform::Text::ToUtf8(name);
    }
}

TEST(OutputPaths, RejectsDirectoriesThatLeaveTheWorkingDirectory) {
    EXPECT_EQ(OutputDirectory(u"d/e\u00E9"), "d/e\xC3\xA9");
    EXPECT_EQ(OutputDirectory(u"..."), "...");
    for (const std::u16string_view directory : {u"..", u"../e", u"d/.", u"d\\..\\e", u"d//./e"}) {
        const std::string text = Platform::Text::ToUtf8(directory);
        EXPECT_THROW_MSG(OutputDirectory(directory), Platform::IOException,
                         "The output directory '" + text + "' does not lie below the working directory.");
    }
#ifdef _WIN32
    EXPECT_THROW_MSG(OutputDirectory(u"d/nul"), Platform::IOException,
                     "The output directory 'd/nul' does not lie below the working directory.");
#else
    EXPECT_EQ(OutputDirectory(u"d/nul"), "d/nul");
#endif
}

TEST(OutputPaths, RejectsFileNamesThatNameADeviceOnWindowsOnly) {
#ifdef _WIN32
    EXPECT_THROW_MSG(CheckOutputFileName(u"CON.binfbx.cast"), Platform::IOException,
                     "The output file 'CON.binfbx.cast' names a device.");
#else
    EXPECT_NO_THROW(CheckOutputFileName(u"CON.binfbx.cast"));
#endif
    EXPECT_NO_THROW(CheckOutputFileName(u"CONSOLE.binfbx.cast"));
}

}  // namespace
