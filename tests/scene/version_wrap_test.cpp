// The modification counter of a store wraps after 2^31 sets instead of
// overflowing. Built with optimisation (see CMakeLists.txt) so that the 2^31
// sets take seconds; its element type is its own so that no unoptimised copy
// of the store's code is linked in its place.
#include "scene/mesh_attribute_collection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

struct Slot {
    int value;
};

TEST(MeshAttributeCollectionVersion, WrapsAsA32BitCounter) {
    Ostrel::Graphics3D::MeshAttributeCollection<Slot> store(1, 1);
    for (std::uint32_t i = 0; i < 0x80000000u; ++i) store.Set(0, Slot{1});
    EXPECT_EQ(store.Version(), std::numeric_limits<std::int32_t>::min());
    store.Set(0, Slot{2});
    EXPECT_EQ(store.Version(), std::numeric_limits<std::int32_t>::min() + 1);
}

}  // namespace
