// Real files: directories refused for a path too long before any is created,
// paths holding a NUL refused, only regular files opened or created, and the
// sharing each kind of open grants other openers.
#include "platform/directories.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/paths.h"
#include "platform/stream.h"
#include "platform/system_paths.h"
#include "platform/text.h"
#include "platform/windows_paths.h"
#include "support/expect_throw.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <share.h>
#include <windows.h>

#include <cstdio>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Sorvane::Testing::TempDirectory;
using Sorvane::Testing::Thrown;
using Sorvane::Testing::ThrownBy;
namespace fs = std::filesystem;

// Longer than any path the system takes, though each name is short.
std::string TooLongPath(const std::string& base) {
    std::string path = base;
    for (int level = 0; level < 20'000; ++level) path += Platform::Path::Separator + std::string("d");
    return path;
}

TEST(CreateDirectories, RefusesAPathTooLongBeforeCreatingAnyPart) {
    const TempDirectory temp;
    const std::string path = TooLongPath(temp / "first");
    // The C runtime's own text, as for any other failure the system reports.
    EXPECT_THROW_MSG(Platform::CreateDirectories(path), Platform::IOException,
                     std::string(std::strerror(ENAMETOOLONG)) + " : '" + path + "'");
    EXPECT_FALSE(fs::exists(temp / "first"));
}

// A listing stops at a directory whose path the system would refuse for its
// length, and says so.
TEST(ReadDirectory, RefusesAPathTooLongAsTooLong) {
    const TempDirectory temp;
    const std::string path = TooLongPath(temp.Path());
    const std::string named = Platform::MessagePath(Platform::SystemPathOf(path));
    EXPECT_THROW_MSG(Platform::ReadDirectory(path), Platform::IOException,
                     std::string(std::strerror(ENAMETOOLONG)) + " : '" + named + "'");
}

#ifndef _WIN32
// Whether the check holds in a child process, for what the test process itself
// must not undergo (another user, a removed working directory).
bool HoldsInChild(const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) _exit(check() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether what a statement threw (Thrown, or its message) is what was
// expected; says what it was when not, where no assertion can report it.
template <typename Outcome>
bool ThrewAsExpected(const Outcome& thrown, const Outcome& expected) {
    if (thrown == expected) return true;
    std::cerr << "threw: " << thrown << "\nexpected: " << expected << "\n";
    return false;
}

// A directory that cannot be searched hides what lies below it: listing
// there is denied, not missing. Root may search anything, so the check runs
// as another user when the tests run as root.
TEST(ReadDirectory, ReportsADirectoryBelowOneThatCannotBeSearchedAsDenied) {
    const TempDirectory temp;
    fs::create_directories(temp / "locked/inner");
    fs::permissions(temp / "locked", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string inner = temp / "locked/inner";
    const auto denied = [&] {
        return ThrewAsExpected(ThrownBy([&] { Platform::ReadDirectory(inner); }),
                               Thrown{"System.UnauthorizedAccessException", "Access to the path '" + inner + "' is denied."});
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(denied());
    } else {
        EXPECT_TRUE(HoldsInChild([&] { return setgid(65534) == 0 && setuid(65534) == 0 && denied(); }));
    }
    fs::permissions(temp / "locked", fs::perms::owner_all);
}

// Opened for reading, a FIFO or a device is no file: opening it fails as for
// a missing file, and a FIFO without a writer does not make it wait.
TEST(FileStream, OpensOnlyRegularFilesForReading) {
    const TempDirectory temp;
    const std::string fifo = temp / "fifo.pack";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(fifo), Platform::FileNotFoundException,
                     "Could not find file '" + fifo + "'.");
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead("/dev/zero"), Platform::FileNotFoundException,
                     "Could not find file '/dev/zero'.");
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(temp.Path()), Platform::UnauthorizedAccessException,
                     "Access to the path '" + temp.Path() + "' is denied.");
}
#else
TEST(FileStream, OpensOnlyRegularFilesForReading) {
    const TempDirectory temp;
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(R"(\\.\NUL)"), Platform::FileNotFoundException,
                     R"(Could not find file '\\.\NUL'.)");
    // By the ordinary rules a bare "NUL" is the device on every version.
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead("NUL"), Platform::FileNotFoundException,
                     R"(Could not find file '\\.\NUL'.)");
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(temp.Path()), Platform::UnauthorizedAccessException,
                     "Access to the path '" + temp.Path() + "' is denied.");
}
#endif

TEST(CreateDirectories, CreatesMissingParentsAndAcceptsAnExistingDirectory) {
    const TempDirectory temp;
    const std::string path = Platform::Path::Join(Platform::Path::Join(temp.Path(), "a"), "b");
    Platform::CreateDirectories(path);
    Platform::CreateDirectories(path);
    EXPECT_TRUE(fs::is_directory(path));
}

// The system would take each path cut at its NUL, which names something that
// exists (or could be made); every operation refuses the whole path instead.
TEST(PathsHoldingNul, AreRefusedNeverCut) {
    const TempDirectory temp;
    const std::string file = temp / "file.bin";
    Platform::FileStream::Create(file)->Close();
    const std::string directory = temp / "dir";
    fs::create_directory(directory);
    const std::string nul(1, '\0');
    const auto full = [](const std::string& path) { return "'" + path + "'"; };

    EXPECT_FALSE(Platform::IsDirectory(Platform::SystemPathOf(directory + nul + "x")));
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(file + nul + ".old"), Platform::FileNotFoundException,
                     "Could not find file " + full(file + nul + ".old") + ".");
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(directory + nul + "/file.bin"),
                     Platform::DirectoryNotFoundException,
                     "Could not find a part of the path " + full(directory + nul + "/file.bin") + ".");
    const std::string invalid = std::strerror(EINVAL);
    EXPECT_THROW_MSG(Platform::FileStream::Create(temp / ("new" + nul + "x")), Platform::IOException,
                     invalid + " : " + full(temp / ("new" + nul + "x")));
    EXPECT_THROW_MSG(Platform::FileStream::CreateSharingReads(temp / ("new" + nul + "y")), Platform::IOException,
                     invalid + " : " + full(temp / ("new" + nul + "y")));
    EXPECT_THROW_MSG(Platform::CreateDirectories(temp / ("made" + nul + "x")), Platform::IOException,
                     invalid + " : " + full(temp / ("made" + nul + "x")));
    EXPECT_FALSE(fs::exists(temp / "new"));
    EXPECT_FALSE(fs::exists(temp / "made"));

    Platform::FileListing listing(directory + nul + "x", ".rmdtoc");
    EXPECT_THROW_MSG(listing.Next(), Platform::DirectoryNotFoundException,
                     "Could not find a part of the path " + full(directory + nul + "x") + ".");
}

// Messages name the path the system opened, absolute, and their kind (a
// missing file, or a missing directory on its way) is decided on that path.
// Windows resolves "." and ".." in its full path before it opens anything;
// elsewhere ".." is resolved by the system, through links, so it stays.
TEST(FileErrors, NameThePathTheSystemOpened) {
    const TempDirectory temp;
    fs::create_directories(temp / "in");
    using Platform::Path::Join;
    const std::string dotted = Join(Join(Join(temp.Path(), "in"), ".."), Join(".", "afile"));
    const std::string goneDirectory = Join(Join(temp.Path(), "gone"), Join("..", Join("gone", "f")));
#ifdef _WIN32
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(dotted), Platform::FileNotFoundException,
                     "Could not find file '" + Join(temp.Path(), "afile") + "'.");
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(goneDirectory), Platform::DirectoryNotFoundException,
                     "Could not find a part of the path '" + Join(Join(temp.Path(), "gone"), "f") + "'.");
#else
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(dotted), Platform::FileNotFoundException,
                     "Could not find file '" + temp.Path() + "/in/../afile'.");
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(temp.Path() + "//in/.//afile"), Platform::FileNotFoundException,
                     "Could not find file '" + temp.Path() + "/in/afile'.");
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(goneDirectory), Platform::DirectoryNotFoundException,
                     "Could not find a part of the path '" + temp.Path() + "/gone/../gone/f'.");

    // Through a link, ".." leads to the link's target's parent: "a", which has
    // no "missing", while a lexical fold would name the file beside the link.
    fs::create_directories(temp / "a/b");
    fs::create_directory_symlink("a/b", temp / "link");
    Platform::FileStream::Create(temp / "missing")->Close();
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(temp / "link/../missing"), Platform::FileNotFoundException,
                     "Could not find file '" + temp.Path() + "/link/../missing'.");
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead(temp / "link/../gone/f"), Platform::DirectoryNotFoundException,
                     "Could not find a part of the path '" + temp.Path() + "/link/../gone/f'.");

    // A relative path is named from the working directory.
    const fs::path working = fs::current_path();
    fs::current_path(temp.Path());
    EXPECT_THROW_MSG(Platform::FileStream::OpenRead("./link/../missing"), Platform::FileNotFoundException,
                     "Could not find file '" + temp.Path() + "/link/../missing'.");
    fs::current_path(working);

    // Where the working directory has been removed, nothing can stand before a
    // relative path: it is named as it was opened, relative. In a child, which
    // may lose its working directory.
    fs::create_directory(temp / "removed");
    const auto messageOf = [](const auto& statement) { return ThrownBy(statement).message; };
    EXPECT_TRUE(HoldsInChild([&] {
        return chdir((temp / "removed").c_str()) == 0 && rmdir((temp / "removed").c_str()) == 0 &&
               ThrewAsExpected(messageOf([] { Platform::FileStream::Create("Test.binskeleton"); }),
                               std::string("Could not find file 'Test.binskeleton'.")) &&
               ThrewAsExpected(messageOf([] { Platform::FileStream::OpenRead("./in//x.pack"); }),
                               std::string("Could not find a part of the path 'in/x.pack'.")) &&
               ThrewAsExpected(messageOf([] { Platform::ReadDirectory("rel/dir"); }),
                               std::string("Could not find a part of the path 'rel/dir'."));
    }));
#endif
}

// The ASCII name as the system holds names.
Platform::SystemString SystemName(std::string_view ascii) { return Platform::SystemString(ascii.begin(), ascii.end()); }

// Names reach the listing as the system holds them, whatever they hold: on
// Windows any UTF-16 units (a lone surrogate among them), elsewhere any bytes.
// None ends the listing; each is compared with the suffix as it is and goes
// back to the system unchanged.
TEST(FileListing, KeepsEveryNameAsTheSystemGivesIt) {
#ifdef _WIN32
    const Platform::SystemString odd = {char16_t(0xD800), u'x'};
    const std::u16string oddText = odd;
#else
    const Platform::SystemString odd = "\xFFx";
    const std::u16string oddText = u"\uFFFDx";
#endif
    using Platform::Path::FromSystem;
    using Platform::Path::Join;
    const std::string root = "root";
    // Directories are read by their paths to open: the root as the system takes it.
    const std::string openRoot = FromSystem(Platform::SystemPathOf(root));
    const std::map<std::string, std::vector<Platform::DirectoryEntry>> tree = {
        {openRoot,
         {{odd + SystemName(".rmdtoc"), false},
          {odd + SystemName(".txt"), false},
          {SystemName("B.RMDTOC"), false},
          {SystemName("a.rmdtoc.bak"), false},
          {odd, true},
          {SystemName("empty"), true}}},
        {Join(openRoot, FromSystem(odd)), {{SystemName("c.rmdtoc"), false}}},
        {Join(openRoot, "empty"), {}},
    };
    Platform::FileListing listing(root, ".rmdtoc", [&](const std::string& directory) { return tree.at(directory); });
    std::vector<std::string> listed;
    std::vector<std::string> opened;
    while (const std::optional<Platform::ListedFile> file = listing.Next()) {
        listed.push_back(file->path);
        opened.push_back(file->openPath);
    }

    const std::vector<std::string> below = {"B.RMDTOC", FromSystem(odd + SystemName(".rmdtoc")),
                                            Join(FromSystem(odd), "c.rmdtoc")};
    ASSERT_EQ(listed.size(), below.size());
    for (std::size_t i = 0; i < below.size(); ++i) {
        EXPECT_EQ(listed[i], Join(root, below[i]));
        EXPECT_EQ(opened[i], Join(openRoot, below[i]));
    }
    EXPECT_TRUE(Platform::SystemPathOf(opened[1]).ends_with(odd + SystemName(".rmdtoc")));
    // The table's virtual directory is named by the same units.
    EXPECT_EQ(Platform::Path::ToText(Platform::Path::GetFileNameWithoutExtension(opened[1])), oddText);
#ifdef _WIN32
    // Its output directory reaches the system by them again.
    EXPECT_TRUE(Platform::SystemPathOf(Platform::Path::FromText(oddText)).ends_with(odd));
#endif
}

#ifdef _WIN32
TEST(ExtendedPaths, AreFormedFromTheSystemsFullPath) {
    const std::wstring current = fs::current_path().wstring();
    const auto extended = [](const std::string& path) { return Platform::Text::ToUtf8(Platform::SystemPathOf(path)); };
    const std::string here = Platform::Text::ToUtf8(std::u16string(current.begin(), current.end()));
    EXPECT_EQ(extended("a\\..\\b/c"), "\\\\?\\" + here + "\\b\\c");
    EXPECT_EQ(extended("D:/data/./x/../y"), "\\\\?\\D:\\data\\y");
    EXPECT_EQ(extended("\\\\server\\share\\dir\\..\\f"), "\\\\?\\UNC\\server\\share\\f");
    EXPECT_EQ(extended("\\\\?\\C:\\kept\\..\\as it is"), "\\\\?\\C:\\kept\\..\\as it is");
    // The limits are the system's own, on the path as formed: "\\?\" counts.
    std::string longest = "C:";
    while (longest.size() + 201 <= Platform::WindowsPath::MaxPathUnits - 1 - 4) longest += "\\" + std::string(200, 'a');
    longest += "\\" + std::string(Platform::WindowsPath::MaxPathUnits - 1 - 4 - longest.size() - 1, 'b');
    EXPECT_FALSE(Platform::IsTooLong(Platform::SystemPathOf(longest)));
    EXPECT_TRUE(Platform::IsTooLong(Platform::SystemPathOf(longest + "b")));
}
#endif

// Both kinds of creation truncate what is there; only the shared one is
// write-only.
TEST(FileStream, CreatingTruncatesAndOnlyTheSharedKindIsWriteOnly) {
    const TempDirectory temp;
    const std::string path = temp / "file.bin";
    const std::uint8_t bytes[] = {1, 2, 3};
    for (const bool shared : {false, true}) {
        {
            const auto old = Platform::FileStream::Create(path);
            old->Write(bytes);
        }
        const auto created = shared ? Platform::FileStream::CreateSharingReads(path) : Platform::FileStream::Create(path);
        EXPECT_EQ(created->Length(), 0) << shared;
        EXPECT_TRUE(created->CanWrite()) << shared;
        EXPECT_EQ(created->CanRead(), !shared);
    }
}

#ifndef _WIN32
// Interrupts a call still waiting when the time is up, which then fails with
// EINTR: an open that waits for a FIFO's reader fails the test instead of
// hanging it.
class Deadline {
public:
    explicit Deadline(unsigned seconds) {
        struct sigaction interrupt {};
        interrupt.sa_handler = [](int) {};
        sigemptyset(&interrupt.sa_mask);
        sigaction(SIGALRM, &interrupt, &saved_);
        alarm(seconds);
    }
    ~Deadline() {
        alarm(0);
        sigaction(SIGALRM, &saved_, nullptr);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    struct sigaction saved_ {};
};

// A socket bound at the path, or -1.
int BoundSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0 && bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}
#endif

// Only a regular file is created or truncated: anything else in its place (a
// FIFO, a socket, a device) fails the file before a byte is written or cut,
// and a FIFO without a reader makes no open wait for one.
TEST(FileStream, CreatesOnlyRegularFiles) {
    const TempDirectory temp;
    struct Case {
        std::string what, path, named;
        bool withReader = false;
    };
#ifdef _WIN32
    const Case cases[] = {
        {"the device NUL", R"(\\.\NUL)", R"(\\.\NUL)"},
        // By the ordinary rules a bare "NUL" is the device on every version.
        {"a bare device name", "NUL", R"(\\.\NUL)"},
    };
#else
    const std::string fifo = temp / "fifo.cast";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string socketPath = temp / "socket.cast";
    const int socket = BoundSocket(socketPath);
    ASSERT_GE(socket, 0) << socketPath;
    const Case cases[] = {
        {"a FIFO without a reader", fifo, fifo},
        {"a FIFO with a reader", fifo, fifo, true},
        {"a socket", socketPath, socketPath},
        {"a character device", "/dev/null", "/dev/null"},
    };
#endif
    for (const Case& c : cases) {
        for (const bool shared : {false, true}) {
#ifndef _WIN32
            const int reader = c.withReader ? open(c.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
            ASSERT_EQ(reader >= 0, c.withReader) << c.what;
            const Deadline deadline(10);
#endif
            EXPECT_THROW_MSG(
                shared ? Platform::FileStream::CreateSharingReads(c.path) : Platform::FileStream::Create(c.path),
                Platform::IOException, "The path '" + c.named + "' is not a regular file.")
                << c.what << (shared ? ", shared" : "");
#ifndef _WIN32
            if (reader >= 0) close(reader);
#endif
        }
    }
#ifndef _WIN32
    close(socket);
#endif
    // A directory in the way is denied, as before.
    for (const bool shared : {false, true}) {
        EXPECT_THROW_MSG(
            shared ? Platform::FileStream::CreateSharingReads(temp.Path()) : Platform::FileStream::Create(temp.Path()),
            Platform::UnauthorizedAccessException, "Access to the path '" + temp.Path() + "' is denied.");
    }
}

#ifdef _WIN32
// Windows creates no file afresh over a hidden or system one: such a file is
// denied, and keeps its bytes.
TEST(FileStream, CreatingDeniesAHiddenOrSystemFile) {
    const TempDirectory temp;
    const std::uint8_t bytes[] = {1, 2, 3};
    for (const DWORD attribute : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
        const std::string path = temp / ("kept" + std::to_string(attribute));
        Platform::FileStream::Create(path)->Write(bytes);
        const std::u16string wide = Platform::Text::FromUtf8(path);
        ASSERT_TRUE(SetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str()), attribute));
        for (const bool shared : {false, true}) {
            EXPECT_THROW_MSG(
                shared ? Platform::FileStream::CreateSharingReads(path) : Platform::FileStream::Create(path),
                Platform::UnauthorizedAccessException, "Access to the path '" + path + "' is denied.")
                << attribute << (shared ? ", shared" : "");
        }
        EXPECT_EQ(fs::file_size(path), sizeof(bytes)) << attribute;
    }
}

// Readers share the file with other readers but keep writers out; a created
// file is held alone until closed.
TEST(FileSharing, ReadersShareReadsAndACreatedFileIsUnshared) {
    const TempDirectory temp;
    const std::string path = temp / "file.bin";
    {
        const auto created = Platform::FileStream::Create(path);
        EXPECT_THROW(Platform::FileStream::OpenRead(path), Platform::Exception);
        EXPECT_THROW(Platform::FileStream::Create(path), Platform::Exception);
    }
    const auto reader = Platform::FileStream::OpenRead(path);
    EXPECT_NO_THROW(Platform::FileStream::OpenRead(path));
    EXPECT_THROW(Platform::FileStream::Create(path), Platform::Exception);
    reader->Close();
    EXPECT_NO_THROW(Platform::FileStream::Create(path));
}

// A file created for writing only lets in a reader that tolerates the writer
// (as any reader of a file being written must), but no second writer; a
// file created for reading and writing lets in no one.
TEST(FileSharing, AFileCreatedSharingReadsAdmitsReadersOnly) {
    const TempDirectory temp;
    const auto tolerantReader = [](const std::string& path) {
        const std::u16string wide = Platform::Text::FromUtf8(path);
        std::FILE* file = _wfsopen(reinterpret_cast<const wchar_t*>(wide.c_str()), L"rb", _SH_DENYNO);
        if (file != nullptr) std::fclose(file);
        return file != nullptr;
    };
    const std::string shared = temp / "shared.txt";
    const auto created = Platform::FileStream::CreateSharingReads(shared);
    EXPECT_TRUE(tolerantReader(shared));
    EXPECT_THROW(Platform::FileStream::Create(shared), Platform::Exception);
    EXPECT_THROW(Platform::FileStream::CreateSharingReads(shared), Platform::Exception);

    const std::string alone = temp / "alone.bin";
    const auto held = Platform::FileStream::Create(alone);
    EXPECT_FALSE(tolerantReader(alone));
}
#endif

}  // namespace
