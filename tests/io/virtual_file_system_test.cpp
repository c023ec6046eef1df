// The virtual tree: names, full paths, re-parenting, path lookup and the lazy walks.
#include "io/virtual_file_system.h"

#include "io_test_helpers.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "support/memory_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace Ostrel::IO::FileSystem;

namespace {

using Sorvane::Testing::MemoryFile;

// Builds an expected path the way the tests compare paths: the platform separator goes between
// parts and never at the ends. So {u"characters", u"hero"} gives characters, a separator, then
// hero.
std::u16string Joined(std::initializer_list<std::u16string_view> parts) {
    std::u16string path;
    for (const auto part : parts) {
        if (!path.empty()) path.push_back(static_cast<char16_t>(Platform::Path::Separator));
        path.append(part);
    }
    return path;
}

// Names become std::string so gtest can print them in failure messages and Names vectors compare
// directly.
std::string Utf8(std::u16string_view text) { return Platform::Text::ToUtf8(text); }

// Collects node names in the order the walk's range-for yields them; used for both directory walks
// and file walks.
template <typename Walk>
std::vector<std::string> NamesOf(Walk walk) {
    std::vector<std::string> names;
    for (auto* node : walk) names.push_back(Utf8(node->Name()));
    return names;
}

// For a child set this overload is the more specialized one, so it is chosen. Names come in the
// set's stored order, which the tests use to see where additions land.
template <typename Node>
std::vector<std::string> NamesOf(const ChildSet<Node>& set) {
    std::vector<std::string> names;
    for (Node* node : set) names.push_back(Utf8(node->Name()));
    return names;
}

using Names = std::vector<std::string>;

// root / characters / hero / { body.binfbx, heads/ }
class CharactersTree : public ::testing::Test {
protected:
    // Members are built in declaration order before this body runs, fs before the root reference
    // into it. The moves then hang characters under the root, hero under characters, and body and
    // heads under hero.
    CharactersTree() {
        characters.MoveTo(&fs.Root());
        hero.MoveTo(&characters);
        body.MoveTo(&hero);
        heads.MoveTo(&hero);
    }

    VirtualFileSystem fs;
    VirtualDirectory& root = fs.Root();
    VirtualDirectory characters{u"characters"};
    VirtualDirectory hero{u"hero"};
    VirtualDirectory heads{u"heads"};
    MemoryFile body{u"body.binfbx", {1, 2, 3}};
};

}  // namespace

// The root has an empty name and no parent, so paths start at its first child with no leading
// separator. A file never moved anywhere has its bare name as its full path and no directory path
// at all, rather than an empty one.
TEST_F(CharactersTree, FullPathsAreRelativeToTheRoot) {
    EXPECT_EQ(root.FullPath(), u"");
    EXPECT_EQ(root.Name(), u"");
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(characters.FullPath(), u"characters");
    EXPECT_EQ(body.FullPath(), Joined({u"characters", u"hero", u"body.binfbx"}));
    EXPECT_EQ(body.DirectoryPath(), Joined({u"characters", u"hero"}));
    EXPECT_EQ(body.Directory(), &hero);
    EXPECT_EQ(body.Size(), 3);
    EXPECT_EQ(body.ToString(), u"body.binfbx");
    EXPECT_EQ(hero.ToString(), u"hero");

    MemoryFile loose(u"loose.binfbx");
    EXPECT_EQ(loose.FullPath(), u"loose.binfbx");
    EXPECT_FALSE(loose.DirectoryPath().has_value());
}

// Blank includes Unicode spaces such as U+00A0 and U+3000. A lone tab counts as blank, not
// invalid, even though a tab inside a name is rejected as an invalid character, so the blank check
// wins.
TEST(VirtualNames, RejectsBlankNames) {
    for (const std::u16string name : {u"", u" ", u"\t", u"\u00A0", u" \n\u3000"}) {
        EXPECT_THROW_MSG(VirtualDirectory directory(name), Platform::ArgumentNullException,
                         "Empty name provided. (Parameter 'name')");
        EXPECT_THROW_MSG(MemoryFile file(name), Platform::ArgumentNullException,
                         "Empty name provided. (Parameter 'name')");
    }
}

// Two fixed names, then the 32 control units 0 to 0x1F after an x, then nine punctuation marks
// between x and y: 2 + 32 + 9 = 43 names. Each is rejected for both kinds of node.
TEST(VirtualNames, RejectsInvalidCharacters) {
    std::vector<std::u16string> names = {u"a\tb", u"a/b"};
    for (char16_t unit = 0; unit < 0x20; ++unit) names.push_back(std::u16string(u"x") + unit);
    for (const char16_t unit : std::u16string(u"\"<>|:*?\\/")) names.push_back(std::u16string(u"x") + unit + u"y");
    ASSERT_EQ(names.size(), 2u + 41u);
    for (const std::u16string& name : names) {
        EXPECT_THROW_MSG(VirtualDirectory directory(name), Platform::ArgumentException,
                         "Name contains invalid characters. (Parameter 'name')");
        EXPECT_THROW_MSG(MemoryFile file(name), Platform::ArgumentException,
                         "Name contains invalid characters. (Parameter 'name')");
    }
}

// Names are stored as given: leading and trailing spaces are not trimmed, and "." and ".." are
// ordinary names.
TEST(VirtualNames, AcceptsOtherNamesUnchanged) {
    for (const std::u16string name : {u" lead", u".", u"..", u"a.b.c", u"tail ", u"\u00E9t\u00E9", u"[x]#%"}) {
        VirtualDirectory directory(name);
        MemoryFile file(name);
        EXPECT_EQ(directory.Name(), name);
        EXPECT_EQ(file.Name(), name);
    }
}

// Equality compares names only and ignores case: a sits under c yet equals the unattached b, and
// equal names give equal hash codes. "heroes" differs in length, not just case.
TEST(VirtualNames, EqualityIgnoresCaseAndParent) {
    VirtualDirectory a(u"Hero"), b(u"HERO"), c(u"heroes");
    a.MoveTo(&c);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_FALSE(a.Equals(c));
    MemoryFile f(u"Body.BINFBX"), g(u"body.binfbx");
    EXPECT_TRUE(f.Equals(g));
    EXPECT_EQ(f.GetHashCode(), g.GetHashCode());
}

// A move to the node's current parent, or of a detached node to nullptr, touches no set. The walk
// over characters' set has already returned its only member, hero, and its next step ends cleanly
// instead of throwing the modification error.
TEST_F(CharactersTree, MoveToTheCurrentParentChangesNothing) {
    auto walk = characters.EnumerateDirectories(std::nullopt, u"*", SearchScope::TopLevel);
    ASSERT_EQ(walk.Next(), &hero);
    hero.MoveTo(&characters);
    body.MoveTo(&hero);
    MemoryFile loose(u"loose");
    loose.MoveTo(nullptr);
    EXPECT_EQ(walk.Next(), nullptr);  // no change reached the set being walked
    EXPECT_EQ(hero.Parent(), &characters);
    EXPECT_EQ(NamesOf(hero.Files()), Names{"body.binfbx"});
}

// A detached directory takes its subtree with it and becomes the top of its paths, so body's path
// starts at hero. Back under the root, it keeps that path and follows characters in the root's
// set.
TEST_F(CharactersTree, MoveToDetachesAndReattaches) {
    hero.MoveTo(nullptr);
    EXPECT_EQ(hero.Parent(), nullptr);
    EXPECT_TRUE(characters.Directories().Empty());
    EXPECT_EQ(body.FullPath(), Joined({u"hero", u"body.binfbx"}));
    hero.MoveTo(&root);
    EXPECT_EQ(NamesOf(root.Directories()), (Names{"characters", "hero"}));
    EXPECT_EQ(body.FullPath(), Joined({u"hero", u"body.binfbx"}));
    body.MoveTo(&characters);
    EXPECT_TRUE(hero.Files().Empty());
    EXPECT_EQ(body.DirectoryPath(), u"characters");
}

// The duplicate check ignores case. The message shows the target's full path and the newcomer's
// own spelling. The failed node has left previous, while characters still holds only hero.
TEST_F(CharactersTree, RejectsDuplicateNameIgnoringCase) {
    VirtualDirectory other(u"HERO");
    VirtualDirectory previous(u"previous");
    other.MoveTo(&previous);
    EXPECT_THROW_MSG(other.MoveTo(&characters), Platform::IOException,
                     "Directory: characters already contains a directory with the name: HERO");
    // Half attached: out of its old set, recording the new parent, in no set.
    EXPECT_EQ(other.Parent(), &characters);
    EXPECT_TRUE(previous.Directories().Empty());
    EXPECT_EQ(characters.Directories().Find(u"hero"), &hero);
    EXPECT_EQ(characters.Directories().Count(), 1u);

    MemoryFile copy(u"BODY.binfbx");
    EXPECT_THROW_MSG(
        copy.MoveTo(&hero), Platform::IOException,
        "Directory: " + Utf8(Joined({u"characters", u"hero"})) + " already contains a file with the name: BODY.binfbx");
    EXPECT_EQ(copy.Directory(), &hero);
    EXPECT_EQ(hero.Files().Find(u"body.binfbx"), &body);

    // A file and a directory may share a name.
    MemoryFile file(u"hero");
    file.MoveTo(&characters);
    EXPECT_EQ(characters.Files().Find(u"HERO"), &file);
}

// Leading separators of either kind lead to the root, doubled ones are skipped, a trailing one is
// allowed, and names match ignoring case; "." here is the directory named ".". Blank, empty or
// absent paths fail from the root, as do a file's name and a part with a leading space.
TEST_F(CharactersTree, TryGetDirectoryFollowsRelativePaths) {
    VirtualDirectory dot(u".");
    dot.MoveTo(&root);
    struct Case {
        std::optional<std::u16string_view> path;
        VirtualDirectory* reached;
    };
    const Case cases[] = {
        {u"/", &root},
        {u"\\/", &root},
        {u"characters", &characters},
        {u"characters//HERO\\", &hero},
        {u"/CHARACTERS/hero/heads", &heads},
        {u".", &dot},
        {u"  ", nullptr},
        {u"", nullptr},
        {std::nullopt, nullptr},
        {u"characters\\missing", nullptr},
        {u"characters/hero/body.binfbx", nullptr},  // files are not directories
        {u"characters/./hero", nullptr},            // "." is only a name
        {u" characters", nullptr},                  // parts are not trimmed
    };
    for (const Case& c : cases) {
        VirtualDirectory* found = &heads;  // must be reset on failure
        EXPECT_EQ(root.TryGetDirectory(c.path, found), c.reached != nullptr) << Utf8(c.path.value_or(u"<none>"));
        EXPECT_EQ(found, c.reached) << Utf8(c.path.value_or(u"<none>"));
    }
}

// Creating a walk with a missing start throws nothing. The first Next throws, naming the path as
// given, and every Next after that returns nullptr.
TEST_F(CharactersTree, WalksFailOnAMissingStartOnlyWhenStepped) {
    auto directories = root.EnumerateDirectories(u"characters/missing", u"*", SearchScope::AllLevels);
    auto files = root.EnumerateFiles(u"missing", u"*", SearchScope::TopLevel);
    EXPECT_THROW_MSG(directories.Next(), Platform::DirectoryNotFoundException,
                     "Failed to find directory: characters/missing");
    EXPECT_THROW_MSG(files.Next(), Platform::DirectoryNotFoundException, "Failed to find directory: missing");
    // A failed walk is finished.
    EXPECT_EQ(directories.Next(), nullptr);
    EXPECT_EQ(files.Next(), nullptr);
}

// A range-for over the same walk begins again each time, so a loop that stopped after one name
// still leaves later loops a full pass. Files come directory by directory in pre-order: body in
// hero before arm in heads.
TEST_F(CharactersTree, EachLoopOverAWalkStartsAfresh) {
    const auto loop = [](auto& walk, std::size_t stopAfter) {
        Names names;
        for (auto* node : walk) {
            names.push_back(Utf8(node->Name()));
            if (names.size() == stopAfter) break;
        }
        return names;
    };
    auto directories = root.EnumerateDirectories(std::nullopt, u"*", SearchScope::AllLevels);
    EXPECT_EQ(loop(directories, 1), Names{"characters"});
    EXPECT_EQ(loop(directories, 99), (Names{"characters", "hero", "heads"}));
    EXPECT_EQ(loop(directories, 99), (Names{"characters", "hero", "heads"}));

    MemoryFile arm(u"arm.binfbx");
    arm.MoveTo(&heads);
    auto files = root.EnumerateFiles(std::nullopt, u"*.binfbx", SearchScope::AllLevels);
    EXPECT_EQ(loop(files, 1), Names{"body.binfbx"});
    EXPECT_EQ(loop(files, 99), (Names{"body.binfbx", "arm.binfbx"}));
    EXPECT_EQ(loop(files, 99), (Names{"body.binfbx", "arm.binfbx"}));

    // The start is resolved again by every loop, so each one fails the same way.
    auto missing = root.EnumerateFiles(u"missing", u"*", SearchScope::AllLevels);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW_MSG(loop(missing, 99), Platform::DirectoryNotFoundException, "Failed to find directory: missing");
    }
}

TEST_F(CharactersTree, WalksFilterByPattern) {
    MemoryFile capitals(u"HEAD.BINFBX"), backup(u"body.binfbx.bak");
    capitals.MoveTo(&heads);
    backup.MoveTo(&heads);

    EXPECT_EQ(NamesOf(root.EnumerateFiles(std::nullopt, u"", SearchScope::AllLevels)), Names{});
    EXPECT_EQ(NamesOf(root.EnumerateDirectories(std::nullopt, u"", SearchScope::AllLevels)), Names{});
    EXPECT_EQ(NamesOf(root.EnumerateDirectories(std::nullopt, u"*", SearchScope::AllLevels)),
              (Names{"characters", "hero", "heads"}));
    EXPECT_EQ(NamesOf(root.EnumerateFiles(std::nullopt, u"*", SearchScope::AllLevels)),
              (Names{"body.binfbx", "HEAD.BINFBX", "body.binfbx.bak"}));
    EXPECT_EQ(NamesOf(root.EnumerateFiles(std::nullopt, u"*.binfbx", SearchScope::AllLevels)),
              (Names{"body.binfbx", "HEAD.BINFBX"}));

    EXPECT_EQ(NamesOf(root.EnumerateDirectories(std::nullopt, u"h*", SearchScope::AllLevels)),
              (Names{"hero", "heads"}));
    EXPECT_EQ(NamesOf(root.EnumerateDirectories(std::nullopt, u"h*", SearchScope::TopLevel)), Names{});
    EXPECT_EQ(NamesOf(root.EnumerateDirectories(std::nullopt, u"h*", static_cast<SearchScope>(7))), Names{});
}

// A blank path starts the walk at the directory it is called on: the root holds no file of its
// own, while hero holds body. A TopLevel walk from characters sees only characters' own files, and
// it has none.
TEST_F(CharactersTree, FileWalksStartWhereThePathLeads) {
    EXPECT_EQ(NamesOf(root.EnumerateFiles(std::nullopt, u"*.binfbx", SearchScope::AllLevels)), Names{"body.binfbx"});
    EXPECT_EQ(NamesOf(root.EnumerateFiles(u"characters\\hero", u"*.binfbx", SearchScope::AllLevels)),
              Names{"body.binfbx"});
    EXPECT_EQ(NamesOf(root.EnumerateFiles(u"characters", u"*.binfbx", SearchScope::TopLevel)), Names{});
    EXPECT_EQ(NamesOf(root.EnumerateFiles(u"  ", u"*", SearchScope::TopLevel)), Names{});
    EXPECT_EQ(NamesOf(hero.EnumerateFiles(u"  ", u"*", SearchScope::TopLevel)), Names{"body.binfbx"});
}

TEST(VirtualWalks, VisitDepthFirstInPreOrder) {
    // root / a / { a1 / a11, a2 }, b; files: r.x at the root, a1.x in a1, a.x in a, b.x in b
    VirtualDirectory root, a(u"a"), a1(u"a1"), a11(u"a11"), a2(u"a2"), b(u"b");
    MemoryFile rx(u"r.x"), ax(u"a.x"), a1x(u"a1.x"), bx(u"b.x"), a11y(u"a11.y");
    a.MoveTo(&root);
    b.MoveTo(&root);
    a1.MoveTo(&a);
    a2.MoveTo(&a);
    a11.MoveTo(&a1);
    a1x.MoveTo(&a1);
    bx.MoveTo(&b);
    ax.MoveTo(&a);
    rx.MoveTo(&root);
    a11y.MoveTo(&a11);

    EXPECT_EQ(NamesOf(root.EnumerateDirectories(std::nullopt, u"*", SearchScope::AllLevels)),
              (Names{"a", "a1", "a11", "a2", "b"}));
    // A directory that does not match is still searched.
    EXPECT_EQ(NamesOf(root.EnumerateDirectories(std::nullopt, u"a?*", SearchScope::AllLevels)),
              (Names{"a1", "a11", "a2"}));
    EXPECT_EQ(NamesOf(root.EnumerateFiles(std::nullopt, u"*.x", SearchScope::AllLevels)),
              (Names{"r.x", "a.x", "a1.x", "b.x"}));
    EXPECT_EQ(NamesOf(root.EnumerateFiles(u"a", u"*", SearchScope::AllLevels)), (Names{"a.x", "a1.x", "a11.y"}));

    // Each copy of a walk that has not started is a walk of its own.
    auto walk = root.EnumerateDirectories(std::nullopt, u"*", SearchScope::TopLevel);
    auto again = walk;
    EXPECT_EQ(NamesOf(walk), (Names{"a", "b"}));
    EXPECT_EQ(NamesOf(again), (Names{"a", "b"}));
}

// Removed places are reused, last freed first. Removing b then a frees slots 1 and 0, so d takes
// slot 0, e takes slot 1, and f, with no slot left, goes after c. In folder, x frees slot 0 and z
// fills it ahead of y.
TEST(VirtualWalks, AddTakesTheMostRecentlyFreedPlace) {
    VirtualDirectory root, a(u"a"), b(u"b"), c(u"c"), d(u"d"), e(u"e"), f(u"f");
    for (VirtualDirectory* child : {&a, &b, &c}) child->MoveTo(&root);
    b.MoveTo(nullptr);
    a.MoveTo(nullptr);
    d.MoveTo(&root);  // a's place
    e.MoveTo(&root);  // b's place
    f.MoveTo(&root);  // the end
    EXPECT_EQ(NamesOf(root.Directories()), (Names{"d", "e", "c", "f"}));
    EXPECT_EQ(NamesOf(root.EnumerateDirectories(std::nullopt, u"*", SearchScope::AllLevels)),
              (Names{"d", "e", "c", "f"}));

    VirtualDirectory folder(u"folder");
    MemoryFile x(u"x"), y(u"y"), z(u"z");
    x.MoveTo(&folder);
    y.MoveTo(&folder);
    x.MoveTo(&root);
    z.MoveTo(&folder);
    EXPECT_EQ(NamesOf(folder.Files()), (Names{"z", "y"}));
    // A name freed by a move can be taken again.
    VirtualDirectory b2(u"B");
    b2.MoveTo(&root);
    // Find ignores case, so "b" finds the directory named B, which could join only because b had
    // left.
    EXPECT_EQ(root.Directories().Find(u"b"), &b2);
}

// Twenty members are added, each followed by its upper-case twin, which is refused. Removing n3
// then n10 frees slots 3 and 10. x takes 10, the most recently freed, y takes 3, and N3 and z go
// at the end: 20 - 2 + 4 = 22.
TEST(VirtualWalks, LargeSetsKeepOrderAndUniqueNames) {
    // Enough members to leave the small-set scan for the hash index.
    VirtualDirectory root;
    std::vector<std::unique_ptr<VirtualDirectory>> children;
    Names expected;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "n" + std::to_string(i);
        children.push_back(std::make_unique<VirtualDirectory>(Platform::Text::FromUtf8(name)));
        children.back()->MoveTo(&root);
        expected.push_back(name);
        VirtualDirectory twin(Platform::Text::FromUtf8("N" + std::to_string(i)));
        EXPECT_THROW(twin.MoveTo(&root), Platform::IOException) << i;
    }
    EXPECT_EQ(NamesOf(root.Directories()), expected);
    EXPECT_EQ(root.Directories().Count(), 20u);

    children[3]->MoveTo(nullptr);
    children[10]->MoveTo(nullptr);
    // After n3 leaves, looking up N3 finds nothing, so the removal also drops its name from
    // lookup. n7 is still found through a different case.
    EXPECT_EQ(root.Directories().Find(u"N3"), nullptr);
    EXPECT_EQ(root.Directories().Find(u"N7"), children[7].get());
    VirtualDirectory x(u"x"), y(u"y"), z(u"z"), n3(u"N3");
    x.MoveTo(&root);
    y.MoveTo(&root);
    n3.MoveTo(&root);
    z.MoveTo(&root);
    expected[10] = "x";
    expected[3] = "y";
    expected.push_back("N3");
    expected.push_back("z");
    EXPECT_EQ(NamesOf(root.Directories()), expected);
    EXPECT_EQ(root.Directories().Find(u"n3"), &n3);
    EXPECT_EQ(root.Directories().Count(), 22u);
    EXPECT_EQ(NamesOf(root.EnumerateDirectories(std::nullopt, u"*", SearchScope::AllLevels)), expected);
}

// Adding to the root's set after the walk has read from it makes the next Next throw and ends the
// walk. In the file walk, the change is to hero's file set, the set body came from.
TEST_F(CharactersTree, RejectsChangeToTheSetBeingWalked) {
    VirtualDirectory villains(u"villains");
    auto walk = root.EnumerateDirectories(std::nullopt, u"*", SearchScope::TopLevel);
    ASSERT_EQ(walk.Next(), &characters);
    villains.MoveTo(&root);
    EXPECT_THROW_MSG(walk.Next(), Platform::InvalidOperationException,
                     "Collection was modified; enumeration operation may not execute.");
    EXPECT_EQ(walk.Next(), nullptr);

    MemoryFile arm(u"arm.binfbx");
    auto files = root.EnumerateFiles(std::nullopt, u"*", SearchScope::AllLevels);
    ASSERT_EQ(files.Next(), &body);
    arm.MoveTo(&hero);
    EXPECT_THROW_MSG(files.Next(), Platform::InvalidOperationException,
                     "Collection was modified; enumeration operation may not execute.");
    EXPECT_EQ(files.Next(), nullptr);

    // A removal counts too, and plain iteration of a set notices it the same way.
    EXPECT_THROW_MSG(([&] {
                         for (VirtualDirectory* child : root.Directories()) {
                             if (child == &villains) villains.MoveTo(nullptr);
                         }
                     })(),
                     Platform::InvalidOperationException,
                     "Collection was modified; enumeration operation may not execute.");
}

TEST_F(CharactersTree, WalkReadsEachSetWhenItGetsThere) {
    // hero's set is changed before the walk has reached it: no error, and the
    // new member is seen.
    VirtualDirectory hands(u"hands");
    auto walk = root.EnumerateDirectories(std::nullopt, u"*", SearchScope::AllLevels);
    ASSERT_EQ(walk.Next(), &characters);
    ASSERT_EQ(walk.Next(), &hero);
    hands.MoveTo(&hero);
    EXPECT_EQ(walk.Next(), &heads);
    // hands joined hero's set after heads, so it comes after heads. Once the walk is done, Next
    // keeps returning nullptr.
    EXPECT_EQ(walk.Next(), &hands);
    EXPECT_EQ(walk.Next(), nullptr);
    EXPECT_EQ(walk.Next(), nullptr);
}

// A chain of 100000 directories, each named d, with one file at the bottom. The full path, both
// walks and the lookup all run across the whole depth.
TEST(VirtualWalks, HandlesAHundredThousandLevels) {
    constexpr int depth = 100000;
    VirtualFileSystem fs;
    std::vector<std::unique_ptr<VirtualDirectory>> chain;
    chain.reserve(depth);
    VirtualDirectory* parent = &fs.Root();
    for (int level = 0; level < depth; ++level) {
        chain.push_back(std::make_unique<VirtualDirectory>(u"d"));
        chain.back()->MoveTo(parent);
        parent = chain.back().get();
    }
    MemoryFile leaf(u"leaf.binfbx");
    leaf.MoveTo(parent);

    const std::u16string path = leaf.FullPath();
    // Each level adds d and a separator, two units, then come the 11 units of leaf.binfbx: 200011
    // in all.
    EXPECT_EQ(path.size(), std::size_t(depth) * 2 + 11);
    EXPECT_EQ(path.substr(path.size() - 13), Joined({u"d", u"leaf.binfbx"}));

    auto files = fs.Root().EnumerateFiles(std::nullopt, u"*.binfbx", SearchScope::AllLevels);
    EXPECT_EQ(files.Next(), &leaf);
    EXPECT_EQ(files.Next(), nullptr);

    int count = 0;
    // The pattern D matches every d because matching ignores case, so the count equals depth.
    auto directories = fs.Root().EnumerateDirectories(std::nullopt, u"D", SearchScope::AllLevels);
    while (directories.Next() != nullptr) ++count;
    EXPECT_EQ(count, depth);

    VirtualDirectory* reached = nullptr;
    // Dropping 12 units, the separator and leaf.binfbx, leaves the path of the deepest directory,
    // the one the file sits in.
    EXPECT_TRUE(fs.Root().TryGetDirectory(std::u16string_view(path).substr(0, path.size() - 12), reached));
    EXPECT_EQ(reached, parent);
}
