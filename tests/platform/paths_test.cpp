// Joining paths as the system reads them.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct JoinCase {
    std::string first, second, joined;
};

// One separator between the parts: none after a trailing one, and, on Windows,
// none after a bare drive, whose names lie in that drive's current directory.
TEST(Paths, JoinAddsOneSeparatorWhereTheSystemNeedsOne) {
#ifdef _WIN32
    const JoinCase cases[] = {
        {"in", "x.rmdtoc", R"(in\x.rmdtoc)"},
        {R"(data\)", "x", R"(data\x)"},
        {"data/", "x", "data/x"},
        {R"(C:\)", "x", R"(C:\x)"},
        {"Y:", "in", "Y:in"},
        {"", "x", "x"},
        {"in", "", "in"},
    };
#else
    const JoinCase cases[] = {
        {"in", "x.rmdtoc", "in/x.rmdtoc"},
        {"data/", "x", "data/x"},
        {"/", "x", "/x"},
        {"Y:", "in", "Y:/in"},
        {"", "x", "x"},
        {"in", "", "in"},
    };
#endif
    for (const JoinCase& c : cases) EXPECT_EQ(Platform::Path::Join(c.first, c.second), c.joined) << c.first << " + " << c.second;
}

// A pack data file reference relative to its table's directory: an absolute
// one stands alone; below a directory the system takes exactly as it is, the
// reference is resolved here, since the system will not.
TEST(Paths, CombineResolvesAReferenceBelowAnExactDirectory) {
#ifdef _WIN32
    const JoinCase cases[] = {
        {R"(C:\in)", "a.pak", R"(C:\in\a.pak)"},
        {R"(C:\in)", "../a.pak", R"(C:\in\../a.pak)"},
        {R"(C:\in)", R"(D:\packs\a.pak)", R"(D:\packs\a.pak)"},
        {R"(\\?\C:\in\d.)", R"(..\packs/./a.pak.)", R"(\\?\C:\in\packs\a.pak.)"},
        {R"(\\?\C:\in\d.)", R"(D:\packs\a.pak)", R"(D:\packs\a.pak)"},
    };
#else
    const JoinCase cases[] = {
        {"/in", "a.pak", "/in/a.pak"},
        {"/in", "../a.pak", "/in/../a.pak"},
        {"/in", "/packs/a.pak", "/packs/a.pak"},
    };
#endif
    for (const JoinCase& c : cases) {
        EXPECT_EQ(Platform::Path::Combine(c.first, c.second), c.joined) << c.first << " + " << c.second;
    }
}

}  // namespace
