// The rules for output paths: below the working directory, and on Windows
// nothing that the system would rename or read as a device.
#include "platform/output_paths.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/system_paths.h"
#include "platform/text.h"
#include "platform/windows_paths.h"
#include "support/expect_throw.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

using Platform::Path::CheckOutputFileName;
using Platform::Path::IsReservedDeviceName;
using Platform::Path::Join;
using Platform::Path::OutputDirectory;
using Platform::Path::OutputFilePath;
using Sorvane::Testing::TempDirectory;
namespace fs = std::filesystem;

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

// Output paths are relative: each test runs in a scratch working directory.
class InScratchDirectory {
public:
    InScratchDirectory() : saved_(fs::current_path()) { fs::current_path(temp_.Path()); }
    ~InScratchDirectory() { fs::current_path(saved_); }
    InScratchDirectory(const InScratchDirectory&) = delete;
    InScratchDirectory& operator=(const InScratchDirectory&) = delete;

    // A relative path as messages name it.
    std::string Named(const std::string& path) const { return Join(temp_.Path(), path); }

private:
    const TempDirectory temp_;
    const fs::path saved_;
};

// The directory is made only after the file's whole path has passed what the
// system would refuse when making it and then the file: a directory that fits
// is not left behind for a file that cannot be written. What fails is named
// as making them in turn would name it.
TEST(OutputPaths, RefusesAFilePathTheSystemWouldRefuseBeforeItsDirectoryIsMade) {
    const InScratchDirectory scratch;
    const std::string sep(1, Platform::Path::Separator);
#ifdef _WIN32
    const std::size_t limit = Platform::WindowsPath::MaxPathUnits;
#else
    const std::size_t limit = PATH_MAX;
#endif
    // The units (bytes on POSIX) the system counts for a relative path.
    const auto counted = [](const std::string& path) { return Platform::SystemPathOf(path).size(); };
    std::string directory = "d";
    while (counted(directory) + 101 + 60 < limit) directory += sep + std::string(100, 'x');
    const std::u16string fits(limit - counted(directory) - 2, u'f');
    const std::u16string reaches = fits + u'f';
    ASSERT_LE(reaches.size(), Platform::WindowsPath::MaxNameUnits);
    const std::string fitting = Join(directory, Platform::Text::ToUtf8(fits));
    ASSERT_EQ(counted(fitting), limit - 1);
    EXPECT_EQ(OutputFilePath(directory, fits), fitting);

    const std::string tooLong = std::strerror(ENAMETOOLONG);
    const std::string reaching = Join(directory, Platform::Text::ToUtf8(reaches));
    EXPECT_THROW_MSG(OutputFilePath(directory, reaches), Platform::IOException,
                     tooLong + " : '" + scratch.Named(reaching) + "'");
    const std::string longer = Join(directory, std::string(200, 'y') + sep + "z");
    EXPECT_THROW_MSG(OutputFilePath(longer, u"m.cast"), Platform::IOException, tooLong + " : '" + scratch.Named(longer) + "'");

    const std::string invalid = std::strerror(EINVAL);
    const std::string nul(1, '\0');
    EXPECT_THROW_MSG(OutputFilePath("d" + nul + "e", u"m.cast"), Platform::IOException,
                     invalid + " : '" + scratch.Named("d" + nul + "e") + "'");
    EXPECT_THROW_MSG(OutputFilePath("d", std::u16string(u"m") + u'\0' + u".cast"), Platform::IOException,
                     invalid + " : '" + scratch.Named("d" + sep + "m" + nul + ".cast") + "'");
    // A name, not only the whole path, has a limit: 255 on Windows and on the
    // usual file systems elsewhere. A directory part too long is named with
    // its directory, as making the directory would name it, before the file.
    const std::string longPart(256, 'p');
    const std::string inLongPart = "d" + sep + longPart + sep + "e";
    EXPECT_THROW_MSG(OutputFilePath("d", std::u16string(256, u'n')), Platform::IOException,
                     tooLong + " : '" + scratch.Named("d" + sep + std::string(256, 'n')) + "'");
    EXPECT_THROW_MSG(OutputFilePath(inLongPart, u"m.cast"), Platform::IOException,
                     tooLong + " : '" + scratch.Named(inLongPart) + "'");
    EXPECT_THROW_MSG(OutputFilePath(inLongPart, std::u16string(256, u'n')), Platform::IOException,
                     tooLong + " : '" + scratch.Named(inLongPart) + "'");
#ifdef _WIN32
    EXPECT_THROW_MSG(OutputFilePath("d", u"CON.cast"), Platform::IOException, "The output file 'CON.cast' " + Device);
#endif
    EXPECT_EQ(OutputFilePath("d", std::u16string(255, u'n')), "d" + sep + std::string(255, 'n'));
    EXPECT_TRUE(fs::is_empty(fs::current_path())) << "checking makes nothing";
}

#ifdef _WIN32
// The short name the file system gave the entry; "" when it gave none.
std::string ShortNameOf(const std::string& path) {
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(fs::path(path).wstring().c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return {};
    FindClose(find);
    return fs::path(found.cAlternateFileName).string();
}

// Windows finds an existing entry by its short (8.3) name too, so such a name
// writes into the entry. Refused for each part and the file name; an entry
// that holds the name as its own is no other entry's.
TEST(OutputPaths, RefusesPartsThatAreTheShortNameOfAnotherEntryOnWindows) {
    const InScratchDirectory scratch;
    fs::create_directories("longtablename/characters");
    std::ofstream("longtablename/characters/longfilename.cast") << "x";
    const std::string table = ShortNameOf("longtablename");
    const std::string characters = ShortNameOf("longtablename/characters");
    const std::string file = ShortNameOf("longtablename/characters/longfilename.cast");
    if (table.empty() || characters.empty() || file.empty()) GTEST_SKIP() << "the file system gives no short names";
    // Made before its long-named sibling, the entry holds the short name as its own.
    fs::create_directories("other/" + characters);
    fs::create_directories("other/characters");
    const auto u16 = [](const std::string& text) { return Platform::Text::FromUtf8(text); };
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };

    struct Case {
        std::string directory, fileName, message;
    };
    const auto inDirectory = [](const std::string& directory, const std::string& part, const std::string& entry) {
        return "The output directory '" + directory + "' holds the part '" + part + "', which is the short name of '" +
               entry + "'.";
    };
    const Case refused[] = {
        {table + "/sub", "m.cast", inDirectory(table + "/sub", table, "longtablename")},
        {lower(table), "m.cast", inDirectory(lower(table), lower(table), "longtablename")},
        {"longtablename\\" + characters, "m.cast", inDirectory("longtablename\\" + characters, characters, "characters")},
        {table + "/" + characters, "m.cast", inDirectory(table + "/" + characters, table, "longtablename")},
        {"longtablename/characters", file, "The output file '" + file + "' is the short name of 'longfilename.cast'."},
    };
    for (const Case& c : refused) {
        EXPECT_THROW_MSG(OutputFilePath(c.directory, u16(c.fileName)), Platform::IOException, c.message);
    }
    const std::pair<std::string, std::string> taken[] = {
        {"longtablename/characters", "m.cast"},
        {"LongTableName/CHARACTERS", "longfilename.cast"},
        {"other/" + characters, "m.cast"},
        {"missing/" + characters, file},
        // A pattern, which the search would match with the short name.
        {"longtablename/" + characters.substr(0, characters.size() - 1) + "?", "m.cast"},
    };
    for (const auto& [directory, fileName] : taken) {
        EXPECT_EQ(OutputFilePath(directory, u16(fileName)), Join(directory, fileName));
    }
}
#endif

}  // namespace
