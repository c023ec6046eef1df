// Mounting tables of contents into one tree: names, placement, the resource-ID
// index, and every check that keeps a hostile table from reaching memory.
#include "archive/pack2_file_system.h"
#include "platform/paths.h"
#include "support/archive_builder.h"
#include "support/standard_errors.h"
#include "support/temp_directory.h"
#include "archive_test_support.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Sorvane::Testing {
namespace {

using Ostrel::IO::FileSystem::SearchScope;
using Ostrel::IO::FileSystem::VirtualDirectory;

// Builds an expected full path by putting the platform separator between parts, never before the
// first. For example, {"chars", "characters"} gives "chars", separator, "characters", and an empty
// list gives an empty string.
std::string Joined(std::initializer_list<std::string> parts) {
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty()) path += Platform::Path::Separator;
        path += part;
    }
    return path;
}

// Looks a subdirectory up by name and throws, naming both directories, when it is absent. A failed
// lookup then ends the test with a readable message instead of a null dereference.
VirtualDirectory& Child(const VirtualDirectory& directory, std::u16string_view name) {
    VirtualDirectory* child = directory.Directories().Find(name);
    if (child == nullptr) throw std::runtime_error("no directory " + Utf8(name) + " in " + Utf8(directory.Name()));
    return *child;
}

// Copies the characters byte for byte into file content, with no terminator.
Platform::Bytes Text(std::string_view text) { return Platform::Bytes(text.begin(), text.end()); }

// Gives a file one resource record carrying this ID. Mounting indexes the file under it, so
// GetResourceFile(id) returns that file.
FileOptions WithId(std::uint64_t id) {
    FileOptions options;
    options.metadata = {ResourceRecord(id)};
    return options;
}

TEST(MountTest, MountsSeveralTablesIntoOneTree) {
    TempDirectory temp;
    std::filesystem::create_directories(temp / "a");
    std::filesystem::create_directories(temp / "b");
    ArchiveBuilder chars(temp / "a", "chars.rmdtoc");
    chars.AddPack("chars.pack");
    const int characters = chars.AddDirectory("characters");
    const int hero = chars.AddDirectory("hero", characters);
    chars.AddFile(hero, "body.binfbx", Text("hero body"), WithId(1));
    chars.AddFile(characters, "readme.txt", Text("read me"));
    chars.Write();
    ArchiveBuilder props(temp / "b", "props.rmdtoc");
    props.AddPack("props.pack");
    props.AddFile(props.AddDirectory("props"), "crate.binfbx", Text("crate"), WithId(2));
    props.Write();

    Pack2FileSystem fs;
    // Tocs() keeps mount order and holds the very objects MountTOC returned.
    Pack2Toc& first = fs.MountTOC(chars.TocPath());
    Pack2Toc& second = fs.MountTOC(props.TocPath());
    ASSERT_EQ(fs.Tocs().size(), 2u);
    EXPECT_EQ(fs.Tocs()[0], &first);
    EXPECT_EQ(fs.Tocs()[1], &second);
    EXPECT_EQ(first.FilePath(), chars.TocPath());
    // A pack named in the table resolves in the table file's own folder, here temp/a.
    EXPECT_EQ(first.References()[0].FilePath(), temp / "a" + Platform::Path::Separator + "chars.pack");

    // The root holds only the two top directories, in mount order.
    EXPECT_EQ(DirectoryNames(fs.Root()), (std::vector<std::string>{"chars", "props"}));
    const VirtualDirectory& charactersDir = Child(Child(fs.Root(), u"chars"), u"characters");
    EXPECT_EQ(DirectoryNames(charactersDir), std::vector<std::string>{"hero"});
    EXPECT_EQ(FileNames(charactersDir), std::vector<std::string>{"readme.txt"});

    std::vector<std::string> meshes;
    // A null first argument with the pattern "*.binfbx" at all levels collects every mesh under
    // the root, and the chars table's mesh comes first.
    for (auto* file : fs.Root().EnumerateFiles(std::nullopt, u"*.binfbx", SearchScope::AllLevels)) {
        meshes.push_back(Utf8(file->FullPath()));
    }
    // The crate path repeats "props" because the top directory named after props.rmdtoc holds the
    // table's own "props" directory.
    EXPECT_EQ(meshes, (std::vector<std::string>{Joined({"chars", "characters", "hero", "body.binfbx"}),
                                                Joined({"props", "props", "crate.binfbx"})}));

    // The resource index returns the same file the tree enumeration found, and reading through it
    // returns the packed bytes.
    EXPECT_EQ(Utf8(fs.GetResourceFile(1).FullPath()), meshes[0]);
    EXPECT_EQ(fs.GetResourceFile(2).ReadAllBytes(), Text("crate"));
    // ResourceFiles() holds one entry per registered ID: here 1 and 2.
    EXPECT_EQ(fs.ResourceFiles().size(), 2u);
    // An ID no table registered, here the largest 64-bit value, throws a not-found error whose
    // message spells the key in decimal.
    EXPECT_EQ(ThrownBy([&] { fs.GetResourceFile(18446744073709551615u); }),
              (Thrown{"System.Collections.Generic.KeyNotFoundException",
                      "The given key '18446744073709551615' was not present in the dictionary."}));
}

// Directory names from the table are rewritten so they cannot act as path parts. File names and
// the table's own name keep their dots.
TEST(MountTest, NamesDirectoriesAsTheTableSays) {
    TempDirectory temp;
    ArchiveBuilder builder(temp.Path(), "v1.2.rmdtoc");
    builder.AddPack("v1.2.pack");
    // Dots, backslash and slash each become an underscore, so "a.b\\c/d" mounts as "a_b_c_d".
    const int odd = builder.AddDirectory("a.b\\c/d");
    // The lone 0xFF byte is not valid UTF-8. It decodes to the replacement character U+FFFD, whose
    // UTF-8 form EF BF BD appears in the expected name.
    builder.AddDirectory(std::string("bad\xFF", 4));
    builder.AddFile(odd, "x.y.z", Text("dots"));
    builder.Write();

    Pack2FileSystem fs;
    fs.MountTOC(builder.TocPath());
    const VirtualDirectory& top = Child(fs.Root(), u"v1.2");  // the table's own name keeps its dot
    EXPECT_EQ(DirectoryNames(top), (std::vector<std::string>{"a_b_c_d", "bad\xEF\xBF\xBD"}));
    EXPECT_EQ(FileNames(Child(top, u"a_b_c_d")), std::vector<std::string>{"x.y.z"});
}

// Directories without a parent hang under the top directory, in the order of their records. A file
// without a directory is still indexed and readable, but it sits nowhere in the tree.
TEST(MountTest, PlacesUnlistedDirectoriesBelowTopAndUnlistedFilesNowhere) {
    TempDirectory temp;
    ArchiveBuilder builder(temp.Path(), "game.rmdtoc");
    builder.AddPack("game.pack");
    const int root = builder.AddDirectory("root");
    const int x = builder.AddDirectory("x", root);
    builder.AddDirectory("y", root);
    builder.AddDirectory("loose");
    builder.AddFile(x, "in.bin", Text("in"));
    // NoParent leaves this file outside every directory's file range while its resource record
    // still registers ID 99.
    builder.AddFile(ArchiveBuilder::NoParent, "hidden.bin", Text("hidden"), WithId(99));
    builder.Write();

    Pack2FileSystem fs;
    Pack2Toc& toc = fs.MountTOC(builder.TocPath());
    const VirtualDirectory& top = Child(fs.Root(), u"game");
    EXPECT_EQ(DirectoryNames(top), (std::vector<std::string>{"root", "loose"}));
    EXPECT_EQ(DirectoryNames(Child(top, u"root")), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(FileNames(Child(Child(top, u"root"), u"x")), std::vector<std::string>{"in.bin"});

    int reachable = 0;
    // Walking everything from the root reaches only in.bin, so the parentless file cannot be found
    // through the tree.
    for (auto* file : fs.Root().EnumerateFiles(std::nullopt, u"*", SearchScope::AllLevels)) {
        EXPECT_EQ(Utf8(file->Name()), "in.bin");
        ++reachable;
    }
    EXPECT_EQ(reachable, 1);
    // The table still owns both file records, the unplaced one included.
    EXPECT_EQ(toc.Files().size(), 2u);
    Pack2File& hidden = fs.GetResourceFile(99);
    // Directory() is null for a file no directory range covered, yet its bytes still read back
    // from the pack.
    EXPECT_EQ(hidden.Directory(), nullptr);
    EXPECT_EQ(hidden.ReadAllBytes(), Text("hidden"));
}

// For a duplicate ID, the later file replaces the earlier one. Within a table "later" means record
// order; across tables it means mount order.
TEST(MountTest, LaterFileWinsADuplicateResourceId) {
    TempDirectory temp;
    ArchiveBuilder one(temp.Path(), "one.rmdtoc");
    one.AddPack("one.pack");
    const int d = one.AddDirectory("d");
    one.AddFile(d, "first.bin", Text("1"), WithId(5));
    one.AddFile(d, "second.bin", Text("2"), WithId(5));
    one.AddFile(d, "other.bin", Text("3"), WithId(6));
    one.Write();
    ArchiveBuilder two(temp.Path(), "two.rmdtoc");
    two.AddPack("two.pack");
    two.AddFile(two.AddDirectory("d"), "third.bin", Text("4"), WithId(6));
    two.Write();

    Pack2FileSystem fs;
    fs.MountTOC(one.TocPath());
    // second.bin's record follows first.bin's, so it took ID 5 over first.bin.
    EXPECT_EQ(Utf8(fs.GetResourceFile(5).Name()), "second.bin");
    EXPECT_EQ(Utf8(fs.GetResourceFile(6).Name()), "other.bin");
    // Mounting the second table rebinds ID 6 to its file, and the read now comes from two.pack
    // with content "4".
    fs.MountTOC(two.TocPath());
    EXPECT_EQ(Utf8(fs.GetResourceFile(6).Name()), "third.bin");
    EXPECT_EQ(fs.GetResourceFile(6).ReadAllBytes(), Text("4"));
}

// Top directory names are compared without regard to case. GAME.rmdtoc therefore collides with the
// mounted Game.rmdtoc even though the two sit in different folders.
TEST(MountTest, RejectsSecondTableOfTheSameName) {
    TempDirectory temp;
    std::filesystem::create_directories(temp / "a");
    std::filesystem::create_directories(temp / "b");
    ArchiveBuilder first(temp / "a", "Game.rmdtoc");
    first.AddDirectory("d");
    first.Write();
    ArchiveBuilder second(temp / "b", "GAME.rmdtoc");
    second.Write();

    Pack2FileSystem fs;
    fs.MountTOC(first.TocPath());
    // Taken after the first mount so that the check below shows the refused mount closed every
    // descriptor it opened.
    const int descriptors = OpenDescriptorCount();
    EXPECT_EQ(ThrownBy([&] { fs.MountTOC(second.TocPath()); }),
              (Thrown{"System.IO.IOException", "Directory:  already contains a directory with the name: GAME"}));
    // The refusal leaves Tocs(), the root and the existing Game tree exactly as the first mount
    // made them.
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(fs.Tocs().size(), 1u);
    EXPECT_EQ(DirectoryNames(fs.Root()), std::vector<std::string>{"Game"});
    EXPECT_EQ(DirectoryNames(Child(fs.Root(), u"Game")), std::vector<std::string>{"d"});
}

// A table with no directories, files or references has an empty body and still mounts, as an empty
// top directory.
TEST(MountTest, MountsEmptyTableAsEmptyTopDirectory) {
    TempDirectory temp;
    ArchiveBuilder builder(temp.Path(), "empty.rmdtoc");
    // Image() yields the bytes Write would produce, so the test can inspect the body before
    // writing it.
    const TocImage image = builder.Image();
    EXPECT_TRUE(image.body.empty());
    builder.Write(image);

    Pack2FileSystem fs;
    Pack2Toc& toc = fs.MountTOC(builder.TocPath());
    EXPECT_TRUE(toc.Directories().empty());
    const VirtualDirectory& top = Child(fs.Root(), u"empty");
    EXPECT_TRUE(top.Directories().Empty());
    EXPECT_TRUE(top.Files().Empty());
}

TEST(MountTest, ReadsBodyFromStoredAndLz4OwnBuffersWhateverTheirPackIndex) {
    TempDirectory temp;
    ArchiveBuilder builder(temp.Path(), "split.rmdtoc");
    builder.AddPack("split.pack");
    const int d = builder.AddDirectory("dir");
    // Twenty 10-byte files, where file i holds Pattern(10, i) and has ID i, so a read by ID shows
    // which bytes came back.
    for (int i = 0; i < 20; ++i) builder.AddFile(d, "file" + std::to_string(i), Pattern(10, static_cast<std::uint32_t>(i)), WithId(static_cast<std::uint64_t>(i)));
    TocImage image = builder.Image();
    // The body is cut into 200-byte chunks of both kinds, each naming pack index 7 although the
    // table lists one pack. Body chunks come from the table file itself, so mounting must not
    // depend on that index.
    image.bodyChunks = SplitIntoChunks(image.body.size(), 200, {BufferKind::LZ4, BufferKind::Stored}, {7});
    builder.Write(image);

    Pack2FileSystem fs;
    fs.MountTOC(builder.TocPath());
    // All twenty files arrive and ID 13 reads its own pattern, so the body was reassembled in
    // order across the chunks.
    EXPECT_EQ(Child(Child(fs.Root(), u"split"), u"dir").Files().Count(), 20u);
    EXPECT_EQ(fs.GetResourceFile(13).ReadAllBytes(), Pattern(10, 13));
}

// 2,048,576 stored bytes are accepted and one more is refused, while an LZ4 body decoding to
// 3,000,000 bytes mounts. The limit applies to a body buffer's stored size, not to what it decodes
// to.
TEST(MountTest, LimitsOnlyTheStoredSizeOfABodyBuffer) {
    struct Case {
        std::size_t bodyLength;
        BufferKind kind;
        bool accepted;
    };
    const Case cases[] = {
        {2'048'576, BufferKind::Stored, true},
        {2'048'577, BufferKind::Stored, false},
        {3'000'000, BufferKind::LZ4, true},
    };
    TempDirectory temp;
    int n = 0;
    // Each case writes its own table under a new name and mounts it into a fresh file system, so
    // the cases cannot affect each other.
    for (const Case& c : cases) {
        ArchiveBuilder builder(temp.Path(), "limit" + std::to_string(n++) + ".rmdtoc");
        builder.AddDirectory("d");
        TocImage image = builder.Image();
        image.body.resize(c.bodyLength, 0);  // bytes past the areas are not interpreted
        // One chunk covers the whole body in pack 0 with no overriding decoded size.
        image.bodyChunks = {{c.bodyLength, c.kind, 0, std::nullopt}};
        builder.Write(image);
        Pack2FileSystem fs;
        // Thrown{} stands for no exception at all.
        const Thrown expected = c.accepted ? Thrown{} : ArgumentOutOfRange();
        EXPECT_EQ(ThrownBy([&] { fs.MountTOC(builder.TocPath()); }), expected) << c.bodyLength;
    }
}

// Relative reference names resolve against the table's folder, even when they hold a subfolder. An
// absolute name is kept as is, and an empty name resolves to the folder itself.
TEST(MountTest, ResolvesReferencePaths) {
    TempDirectory temp;
    ArchiveBuilder builder(temp.Path(), "refs.rmdtoc");
    builder.AddReference("plain.pack");
    builder.AddReference("sub/nested.pack");
    builder.AddReference("/elsewhere/absolute.pack");
    builder.AddReference("");
    builder.Write();

    Pack2FileSystem fs;
    Pack2Toc& toc = fs.MountTOC(builder.TocPath());
    ASSERT_EQ(toc.References().size(), 4u);
    EXPECT_EQ(toc.References()[0].FilePath(), temp / "plain.pack");
    EXPECT_EQ(toc.References()[1].FilePath(), temp / "sub/nested.pack");
    EXPECT_EQ(toc.References()[2].FilePath(), "/elsewhere/absolute.pack");
    EXPECT_EQ(toc.References()[3].FilePath(), temp.Path());
    EXPECT_EQ(toc.References()[0].Stream(), nullptr);  // mounting opens no pack
}

// Directory b's file range is patched to start at file 0 and cover two files, so it claims
// from-a.bin as well as its own. The later claim wins and moves the file, leaving a empty.
TEST(MountTest, MovesAFileNamedByTwoRangesIntoTheLast) {
    TempDirectory temp;
    ArchiveBuilder builder(temp.Path(), "ranges.rmdtoc");
    builder.AddPack("ranges.pack");
    const int a = builder.AddDirectory("a");
    const int b = builder.AddDirectory("b");
    builder.AddFile(a, "from-a.bin", Text("a"));
    builder.AddFile(b, "from-b.bin", Text("b"));
    TocImage image = builder.Image();
    // directoryRecord maps the builder's directory index to that directory's record index in the
    // image.
    const std::size_t recordB = image.directoryRecord[static_cast<std::size_t>(b)];
    image.PatchDirectory(recordB, DirectoryField::FirstFile, 0);
    image.PatchDirectory(recordB, DirectoryField::FileCount, 2);
    builder.Write(image);

    Pack2FileSystem fs;
    fs.MountTOC(builder.TocPath());
    const VirtualDirectory& top = Child(fs.Root(), u"ranges");
    EXPECT_TRUE(Child(top, u"a").Files().Empty());
    EXPECT_EQ(FileNames(Child(top, u"b")), (std::vector<std::string>{"from-a.bin", "from-b.bin"}));
}

// Each case rewires subdirectory links so that a walk from some directory returns to it. The mount
// must name that directory in its error and refuse the table.
TEST(MountTest, RejectsDirectoryCycle) {
    struct Case {
        const char* name;
        // Patches the records of a -> b -> c (record indices 0, 1, 2).
        std::function<void(TocImage&)> patch;
        std::string refused;
    };
    const Case cases[] = {
        {"directory inside itself",
         [](TocImage& image) {
             // b (record 1) already lists one subdirectory. Pointing that range at record 1 makes
             // b its own child, so b is the one reported.
             image.PatchDirectory(1, DirectoryField::FirstSubdirectory, 1);
         },
         "b"},
        {"two directories inside each other",
         [](TocImage& image) {
             // b's single subdirectory becomes record 0, giving a -> b -> a, and a is reported.
             image.PatchDirectory(1, DirectoryField::FirstSubdirectory, 0);
         },
         "a"},
        {"three directories in a ring",
         [](TocImage& image) {
             // c had no subdirectories. Giving it one, starting at record 0, closes the ring a ->
             // b -> c -> a, and a is reported.
             image.PatchDirectory(2, DirectoryField::FirstSubdirectory, 0);
             image.PatchDirectory(2, DirectoryField::SubdirectoryCount, 1);
         },
         "a"},
    };
    TempDirectory temp;
    // One file system serves every case, so each refused table's empty top directory stays beside
    // the others.
    Pack2FileSystem fs;
    int n = 0;
    for (const Case& c : cases) {
        // The name uses n before it is increased, matching the top directory looked up after the
        // refusal.
        ArchiveBuilder builder(temp.Path(), "cycle" + std::to_string(n) + ".rmdtoc");
        const int a = builder.AddDirectory("a");
        const int b = builder.AddDirectory("b", a);
        builder.AddDirectory("c", b);
        TocImage image = builder.Image();
        c.patch(image);
        builder.Write(image);
        EXPECT_EQ(ThrownBy([&] { fs.MountTOC(builder.TocPath()); }),
                  (Thrown{"System.IO.IOException", "Directory cycle in table of contents '" + builder.TocPath() +
                                                       "': '" + c.refused + "' would contain itself."}))
            << c.name;
        // The refused table's directories never reached its top directory.
        EXPECT_TRUE(Child(fs.Root(), Platform::Text::FromUtf8("cycle" + std::to_string(n))).Directories().Empty());
        // Increased only after the lookup, so the next case gets a new table name.
        ++n;
    }
    // Walking every level and asking each directory for FullPath finishes with exactly one
    // directory per case, so no refused table left a ring in the tree.
    int directories = 0;
    for (auto* directory : fs.Root().EnumerateDirectories(std::nullopt, u"*", SearchScope::AllLevels)) {
        (void)directory->FullPath();
        ++directories;
    }
    EXPECT_EQ(directories, n);
}

// A mount that fails partway keeps whatever it already placed and indexed, but never lists the
// table in Tocs().
TEST(MountTest, KeepsWhatAFailedMountDid) {
    TempDirectory temp;
    ArchiveBuilder builder(temp.Path(), "half.rmdtoc");
    builder.AddPack("half.pack");
    const int d = builder.AddDirectory("d");
    builder.AddFile(d, "good.bin", Text("good"), WithId(10));
    FileOptions bad;
    // Raw metadata built with no records and an unsupported value makes this second file fail with
    // "Unsupported file" after good.bin was already handled.
    bad.rawMetadata = EncodeMetadataBlock({}, {}, 0, 0x12345678);
    builder.AddFile(d, "bad.bin", Text("bad"), bad);
    builder.Write();

    Pack2FileSystem fs;
    EXPECT_EQ(ThrownBy([&] { fs.MountTOC(builder.TocPath()); }),
              (Thrown{"System.NotSupportedException", "Unsupported file"}));
    EXPECT_TRUE(fs.Tocs().empty());
    // Both names were attached to d before the failure, so bad.bin appears even though the table
    // was refused.
    EXPECT_EQ(FileNames(Child(Child(fs.Root(), u"half"), u"d")), (std::vector<std::string>{"good.bin", "bad.bin"}));
    // ID 10 stays indexed and readable through the half-mounted table.
    EXPECT_EQ(fs.GetResourceFile(10).ReadAllBytes(), Text("good"));
}

// Each case builds its own table from a base (a pack, a directory "d" holding
// "f.bin" with resource ID 1), changes one thing, and expects the mount to
// fail with exactly this error, leave the table closed and Tocs() unchanged.
TEST(MountTest, RejectsHostileTables) {
    using Build = std::function<void(ArchiveBuilder&, int directory)>;
    using Patch = std::function<void(TocImage&)>;
    // topStays is false only when the failure comes before the top directory exists. build, when
    // set, adds records to the base before the image is taken; patch edits the encoded image
    // afterwards.
    struct Case {
        const char* name;
        Patch patch;
        Thrown expected;
        bool topStays = true;
        Build build = nullptr;
    };
    const Thrown& endOfStream = Expected::EndOfStream;
    // A buffer record for the table's own body, with pack index 0. In these cases kind 0x10 marks
    // the LZ4 records and kind 0 the stored ones.
    const auto ownRecord = [](std::uint8_t kind, std::int64_t offset, std::int32_t decompressed,
                              std::int32_t compressed = 0) {
        return EncodeBufferRecord(kind, 0, offset, decompressed, compressed);
    };
    // Returns a with b appended, so several records can be chained into one record list.
    const auto concat = [](Platform::Bytes a, const Platform::Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    Platform::Bytes empty;
    // liblz4's return value for decoding zero input bytes into a 16-byte output. The case whose
    // LZ4 record has compressed size 0 must report this value in its message.
    const int emptyLz4 = LZ4_decompress_safe(reinterpret_cast<const char*>(empty.data()), nullptr, 0, 16);

    const std::vector<Case> cases = {
        {"header block cut short", [](TocImage& i) { i.truncateTo = 4095; }, endOfStream, false},
        {"own records outside the header block",
         [](TocImage& i) {
             // 4000 + 97 = 4097 reaches one byte past the 4096-byte header block.
             // keepTocBufferSize stops the builder from recomputing the size.
             i.header.tocBufferOffset = 4000;
             i.header.tocBufferSize = 97;
             i.keepTocBufferSize = true;
         },
         ArgumentOutOfRange()},
        {"own record of 7 bytes", [](TocImage& i) { i.ownRecords = Platform::Bytes(7, 0); }, ArgumentOutOfRange()},
        {"own record of 11 bytes", [](TocImage& i) { i.ownRecords = Platform::Bytes(11, 0); },
         ArgumentOutOfRange(OutOfRangeLength)},
        {"own LZ4 record of 12 bytes",
         [&](TocImage& i) {
             // A well-formed LZ4 record, then cut to 12 bytes so the record list ends before the
             // record does.
             Platform::Bytes record = ownRecord(0x10, 4096, 16, 16);
             record.resize(12);
             i.ownRecords = record;
         },
         ArgumentOutOfRange(OutOfRangeLength)},
        {"own sizes adding up past Int32",
         [&](TocImage& i) { i.ownRecords = concat(ownRecord(0, 4096, 0x7FFFFFFF), ownRecord(0, 4096, 0x7FFFFFFF)); },
         {"System.OverflowException", "Arithmetic operation resulted in an overflow."}},
        {"own record of kind 0x20", [&](TocImage& i) { i.ownRecords = ownRecord(0x20, 4096, 16); },
         {"System.NotImplementedException", "32"}},
        {"own record of kind 0x11 after sizing stepped over it",
         [&](TocImage& i) { i.ownRecords = concat(ownRecord(0x11, 4096, 16), Platform::Bytes(8, 0)); },
         {"System.NotImplementedException", "17"}},
        {"own record at a negative offset", [&](TocImage& i) { i.ownRecords = ownRecord(0, -1, 16); },
         ArgumentOutOfRange("Non-negative number required. (Parameter 'value')")},
        {"own stored buffer over the limit", [&](TocImage& i) { i.ownRecords = ownRecord(0, 4096, 2'048'577); },
         ArgumentOutOfRange()},
        {"own range past the body",
         [&](TocImage& i) { i.ownRecords = concat(ownRecord(0x10, 4096, -16, 8), ownRecord(0, 4096, 32)); },
         ArgumentOutOfRange()},
        {"own stored bytes past the file's end", [](TocImage& i) { i.truncateTo = 4096 + i.body.size() - 1; },
         endOfStream},
        {"own LZ4 buffer that does not decode",
         [&](TocImage& i) { i.ownRecords = ownRecord(0x10, 4096, 16, 0); },
         {"Ostrel.Compression.CompressionException",
          "Failed to decompress data. (Operation: decompression, Details: " + std::to_string(emptyLz4) + ")"}},
        {"string block outside the body", [](TocImage& i) { i.header.stringOffset = static_cast<std::int32_t>(i.body.size()); },
         ArgumentOutOfRange()},
        {"directory table outside the body", [](TocImage& i) { i.header.directoryCount = 0x7FFFFFFF; },
         ArgumentOutOfRange()},
        {"file table at a negative offset", [](TocImage& i) { i.header.fileOffset = -1; }, ArgumentOutOfRange()},
        {"reference table outside the body", [](TocImage& i) { i.header.referenceCount = -1; },
         ArgumentOutOfRange()},
        {"class table outside the body",
         [](TocImage& i) { i.header.classOffset = static_cast<std::int32_t>(i.body.size()) - 7; },
         ArgumentOutOfRange()},
        {"metadata area outside the body",
         [](TocImage& i) { i.header.metadataSize = static_cast<std::int32_t>(i.body.size()) - i.header.metadataOffset + 1; },
         ArgumentOutOfRange()},
        {"buffer-list area outside the body", [](TocImage& i) { i.header.bufferListSize += 1; },
         ArgumentOutOfRange()},
        {"reference name outside the body",
         [](TocImage& i) { i.PatchReference(0, ReferenceField::NameOffset, static_cast<std::int32_t>(i.body.size())); },
         ArgumentOutOfRange()},
        {"directory name outside the body",
         [](TocImage& i) { i.PatchDirectory(0, DirectoryField::NameLength, 0x7FFFFFFF); }, ArgumentOutOfRange()},
        {"class name past the string block",
         [](TocImage& i) { i.PatchClass(0, ClassField::NameOffset, i.header.stringSize); }, ArgumentOutOfRange()},
        {"file name past the string block",
         [](TocImage& i) { i.PatchFile(0, FileField::NameLength, i.header.stringSize + 1); }, ArgumentOutOfRange()},
        {"file metadata outside its area",
         [](TocImage& i) { i.PatchFile(0, FileField::MetadataSize, i.header.metadataSize + 1); }, ArgumentOutOfRange()},
        {"file buffer list outside its area",
         [](TocImage& i) { i.PatchFile(0, FileField::BufferOffset, 1); }, ArgumentOutOfRange()},
        {"subdirectory range past the list",
         [](TocImage& i) {
             // The table has only directory 0, so a subdirectory range starting at 1 with count 1
             // points past the list.
             i.PatchDirectory(0, DirectoryField::FirstSubdirectory, 1);
             i.PatchDirectory(0, DirectoryField::SubdirectoryCount, 1);
         },
         ArgumentOutOfRange(ListIndexOutOfRange)},
        {"subdirectory range before the list",
         [](TocImage& i) {
             // A start of -1 with count 1 falls before the list.
             i.PatchDirectory(0, DirectoryField::FirstSubdirectory, -1);
             i.PatchDirectory(0, DirectoryField::SubdirectoryCount, 1);
         },
         ArgumentOutOfRange(ListIndexOutOfRange)},
        {"file range past the list", [](TocImage& i) { i.PatchDirectory(0, DirectoryField::FileCount, 2); },
         ArgumentOutOfRange(ListIndexOutOfRange)},
        {"file name holding a backslash", nullptr,
         {"System.ArgumentException", "Name contains invalid characters. (Parameter 'name')"}, true,
         [](ArchiveBuilder& b, int d) { b.AddFile(d, "a\\b", Text("x")); }},
        {"directory name holding a colon", nullptr,
         {"System.ArgumentException", "Name contains invalid characters. (Parameter 'name')"}, true,
         [](ArchiveBuilder& b, int) { b.AddDirectory("a:b"); }},
        {"blank directory name", nullptr,
         {"System.ArgumentNullException", "Empty name provided. (Parameter 'name')"}, true,
         [](ArchiveBuilder& b, int) { b.AddDirectory(" \t"); }},
        {"two files of one name", nullptr, {"System.IO.IOException", ""}, true,
         [](ArchiveBuilder& b, int d) { b.AddFile(d, "F.BIN", Text("x")); }},
        {"resource record of version 4", nullptr,
         {"System.NotSupportedException", "r::ResourceMetadata Version: 4"}, true,
         [](ArchiveBuilder& b, int d) {
             // Adds a resource record declaring version 4, which the reader refuses, naming the
             // class and the version.
             FileOptions options;
             options.metadata = {{"r::ResourceMetadata", ResourceMetadataBytes(2, 4)}};
             b.AddFile(d, "v4.bin", Text("x"), options);
         }},
    };

    TempDirectory temp;
    Pack2FileSystem fs;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        // Each case gets its own table and top directory name. Refused tables left in the shared
        // file system therefore cannot collide with later ones.
        const std::string name = "case" + std::to_string(n);
        ArchiveBuilder builder(temp.Path(), name + ".rmdtoc");
        builder.AddPack(name + ".pack");
        const int d = builder.AddDirectory("d");
        // The base that every case changes: one file in d with content "content" and ID 1.
        builder.AddFile(d, "f.bin", Text("content"), WithId(1));
        // build runs before Image() so that its records are encoded; patch then edits the finished
        // bytes.
        if (c.build) c.build(builder, d);
        TocImage image = builder.Image();
        if (c.patch) c.patch(image);
        builder.Write(image);

        // Counted per case, so a descriptor left open by any single refused mount shows up on its
        // own line.
        const int descriptors = OpenDescriptorCount();
        Thrown failure = ThrownBy([&] { fs.MountTOC(builder.TocPath()); });
        if (c.expected.message.empty()) failure.message.clear();  // checked by type only
        EXPECT_EQ(failure, c.expected) << c.name;
        EXPECT_EQ(OpenDescriptorCount(), descriptors) << c.name;
        EXPECT_TRUE(fs.Tocs().empty()) << c.name;
        // Whether the top directory remains depends on where the failure happened, as recorded in
        // topStays.
        EXPECT_EQ(fs.Root().Directories().Find(Platform::Text::FromUtf8(name)) != nullptr, c.topStays) << c.name;
    }
}

// A table named only ".rmdtoc" yields an empty top name and is refused. A missing table fails on
// opening. Neither leaves anything under the root.
TEST(MountTest, RejectsMissingOrNamelessTable) {
    TempDirectory temp;
    ArchiveBuilder nameless(temp.Path(), ".rmdtoc");
    nameless.Write();
    Pack2FileSystem fs;
    EXPECT_EQ(ThrownBy([&] { fs.MountTOC(nameless.TocPath()); }),
              (Thrown{"System.ArgumentNullException", "Empty name provided. (Parameter 'name')"}));
    EXPECT_EQ(ThrownBy([&] { fs.MountTOC(temp / "missing.rmdtoc"); }).type, "System.IO.FileNotFoundException");
    EXPECT_TRUE(fs.Root().Directories().Empty());
}

}  // namespace
}  // namespace Sorvane::Testing
