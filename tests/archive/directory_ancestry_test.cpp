// The link-cut forest that guards mounting against directory cycles, checked
// against plain parent links over random moves.
#include "archive/directory_ancestry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace Sorvane {
namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);

std::size_t NaiveRoot(const std::vector<std::size_t>& parent, std::size_t node) {
    while (parent[node] != None) node = parent[node];
    return node;
}

TEST(DirectoryAncestryTest, AgreesWithParentLinksOverRandomMoves) {
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{60}}) {
        std::mt19937 random(static_cast<unsigned>(count));
        std::uniform_int_distribution<std::size_t> pick(0, count - 1);
        std::vector<std::size_t> parent(count, None);
        DirectoryAncestry ancestry(count);
        int refused = 0;
        for (int step = 0; step < 4000; ++step) {
            const std::size_t child = pick(random);
            const std::size_t target = pick(random);
            // A move of child below target, as mounting does it.
            ancestry.Cut(child);
            const std::size_t old = parent[child];
            parent[child] = None;
            const bool cycle = NaiveRoot(parent, target) == child;
            ASSERT_EQ(ancestry.Root(target) == child, cycle) << "count " << count << ", step " << step;
            if (cycle) {
                ++refused;
                parent[child] = old;
                if (old != None) ancestry.Link(child, old);
            } else {
                parent[child] = target;
                ancestry.Link(child, target);
            }
            const std::size_t probe = pick(random);
            ASSERT_EQ(ancestry.Root(probe), NaiveRoot(parent, probe));
        }
        EXPECT_GT(refused, 0);
    }
}

TEST(DirectoryAncestryTest, DeepChainStaysCheap) {
    // A chain 300,000 deep: each step links the next node under the last one
    // and asks for the root, which plain parent walks would make quadratic.
    constexpr std::size_t count = 300'000;
    DirectoryAncestry ancestry(count);
    for (std::size_t i = 1; i < count; ++i) {
        ancestry.Cut(i);
        ASSERT_NE(ancestry.Root(i - 1), i);
        ancestry.Link(i, i - 1);
    }
    EXPECT_EQ(ancestry.Root(count - 1), 0u);
    ancestry.Cut(0);
    EXPECT_EQ(ancestry.Root(count / 2), 0u);  // moving the top below its own descendant is a cycle
}

}  // namespace
}  // namespace Sorvane
