// The per-vertex store: filling by append and by vertex, dimension raising,
// growth, the indexer, enumeration and its modification check.
#include "scene/mesh_attribute_collection.h"
#include "scene/mesh.h"
#include "support/expect_throw.h"
#include "support/standard_errors.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using Ostrel::Graphics3D::BoneInfluence;
using Ostrel::Graphics3D::MeshAttributeCollection;
using Ostrel::Numerics::Vector3;
using Store = MeshAttributeCollection<int>;

namespace {

using Sorvane::Testing::Thrown;
using Sorvane::Testing::ThrownBy;
namespace Expected = Sorvane::Testing::Expected;

// Collects Current after each MoveNext that returns true, giving exactly the sequence enumeration
// reaches.
std::vector<int> Enumerate(const Store& store) {
    std::vector<int> values;
    auto e = store.GetEnumerator();
    while (e.MoveNext()) values.push_back(e.Current());
    return values;
}

}  // namespace

TEST(MeshAttributeCollection, NewStoreIsEmptyWithDimensionOne) {
    const Store store;
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Dimension(), 1);
    EXPECT_EQ(store.VertexCount(), 0);
    EXPECT_EQ(store.Capacity(), 0);
    EXPECT_EQ(store.Version(), 0);
    EXPECT_TRUE(store.Elements().empty());
    EXPECT_TRUE(Enumerate(store).empty());

    // Capacity counts vertices, so the flat array holds capacity x dimension elements (3 x 2 = 6)
    // while Count stays 0 until values are added.
    const Store sized(3, 2);
    EXPECT_EQ(sized.Capacity(), 3);
    EXPECT_EQ(sized.Dimension(), 2);
    EXPECT_EQ(sized.Elements().size(), 6u);
    EXPECT_EQ(sized.Count(), 0);
    // A zero or negative capacity gives an empty array, yet the requested dimension is still kept.
    for (int capacity : {0, -5}) {
        const Store empty(capacity, 16);
        EXPECT_EQ(empty.Capacity(), 0);
        EXPECT_EQ(empty.Dimension(), 16);
        EXPECT_TRUE(empty.Elements().empty());
    }
}

// Each case fills a store and states what its counts, its enumeration and the
// front of its flat array must then be (unfilled slots read 0).
TEST(MeshAttributeCollection, FillingModesAndDimensionRaising) {
    // The counts expected in each case hold Count = vertexCount x dimensionAfter and flat size =
    // capacityAfter x dimensionAfter.
    struct Case {
        const char* name;
        int capacity, dimension;
        std::function<void(Store&)> fill;
        int vertexCount, dimensionAfter, capacityAfter;
        std::vector<int> enumerated;
        std::vector<int> elementsFront;
    };
    const Case cases[] = {
        {"append with one slot completes a vertex per value", 0, 1,
         [](Store& s) {
             // With dimension 1 each value completes a vertex; capacity goes 0 to 4, then doubles
             // to 8 at the fifth value.
             for (int i = 1; i <= 5; ++i) s.Add(i);
         },
         5, 1, 8, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 0, 0, 0}},
        {"append leaves an incomplete vertex uncounted", 0, 2,
         [](Store& s) {
             s.Add(1);
             s.Add(2);
             // The third value fills slot 0 of vertex 1 and sits at flat index 2, but vertex 1 is
             // not counted until it is full, so only {1, 2} is enumerated.
             s.Add(3);
         },
         1, 2, 4, {1, 2}, {1, 2, 3, 0}},
        {"a later vertex makes the earlier ones held and empty", 0, 3, [](Store& s) { s.Add(7, 2); }, 3, 3, 4,
         {0, 0, 0, 0, 0, 0, 7, 0, 0}, {}},
        {"a full vertex gives every vertex one more slot", 0, 16,
         [](Store& s) {
             // Seventeen values into vertex 0 under dimension 16 raise the dimension to 17.
             for (int i = 1; i <= 17; ++i) s.Add(i, 0);
             // Value 100 then lands at vertex 1, slot 0, which is flat index 17; Count is 2 x 17 =
             // 34.
             s.Add(100, 1);
         },
         2, 17, 4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0},
         {}},
        {"raising keeps every value at its vertex and slot", 0, 2,
         [](Store& s) {
             s.Add(1, 0);
             s.Add(2, 0);
             // Vertex 1 gets value 3 at slot 0 before vertex 0 needs a third slot.
             s.Add(3, 1);
             // The third value for vertex 0 raises the dimension to 3, and the layout becomes
             // 1,2,4 | 3,0,0: value 3 stays at vertex 1, slot 0.
             s.Add(4, 0);
         },
         2, 3, 4, {1, 2, 4, 3, 0, 0}, {}},
        {"a vertex beyond twice the capacity sets the capacity to it", 0, 16,
         [](Store& s) {
             s.Add(1, 0);
             // Vertex 10 needs 11 vertices. Doubling capacity 4 gives only 8, so the capacity
             // becomes 11.
             s.Add(2, 10);
         },
         11, 16, 11, {}, {}},
        {"a store made with room does not grow", 8, 2,
         [](Store& s) {
             // Three vertices of 2 fit in the capacity of 8 given at construction, so no growth
             // happens.
             for (int i = 1; i <= 6; ++i) s.Add(i);
         },
         3, 2, 8, {1, 2, 3, 4, 5, 6}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store store(c.capacity, c.dimension);
        c.fill(store);
        EXPECT_EQ(store.VertexCount(), c.vertexCount);
        EXPECT_EQ(store.Dimension(), c.dimensionAfter);
        EXPECT_EQ(store.Count(), c.vertexCount * c.dimensionAfter);
        EXPECT_EQ(store.Capacity(), c.capacityAfter);
        EXPECT_EQ(store.Elements().size(), static_cast<size_t>(c.capacityAfter * c.dimensionAfter));
        // Add never raises Version; only Set and SetEach do.
        EXPECT_EQ(store.Version(), 0);
        // An empty expected enumeration means enumeration is not checked for that case.
        if (!c.enumerated.empty()) {
            EXPECT_EQ(Enumerate(store), c.enumerated);
        }
        for (size_t i = 0; i < c.elementsFront.size(); ++i) EXPECT_EQ(store.Elements()[i], c.elementsFront[i]) << i;
    }
}

TEST(MeshAttributeCollection, SlotCountsFollowTheFilledSlots) {
    Store store(0, 16);
    // The 17 values raise the dimension to 17 and give vertex 0 a slot count of 17.
    for (int i = 0; i < 17; ++i) store.Add(i, 0);
    // Adding to vertex 2 makes vertex 1 held with no filled slot. SlotCounts has one entry per
    // vertex of capacity (4).
    store.Add(1, 2);
    ASSERT_EQ(store.SlotCounts().size(), 4u);
    EXPECT_EQ(store.SlotCounts()[0], 17);
    EXPECT_EQ(store.SlotCounts()[1], 0);
    EXPECT_EQ(store.SlotCounts()[2], 1);
    // Flat index 16 is vertex 0, slot 16, because the dimension is now 17.
    EXPECT_EQ(store[16], 16);
}

TEST(MeshAttributeCollection, CapacityStartsAtFourAndDoubles) {
    Store store;
    std::vector<int> capacities;
    // Thirty-three appends pass the capacities 4, 8, 16 and 32 and end at 64. Each change is
    // recorded once.
    for (int i = 0; i < 33; ++i) {
        store.Add(i);
        if (capacities.empty() || capacities.back() != store.Capacity()) capacities.push_back(store.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 16, 32, 64}));
    for (int i = 0; i < 33; ++i) EXPECT_EQ(store[i], i);
}

TEST(MeshAttributeCollection, IndexerReadsPastCountAndSetRaisesVersionOnly) {
    Store store(0, 2);
    store.Add(5);
    store.Add(6);
    // The indexer reads any flat index below Capacity x Dimension, not only below Count.
    EXPECT_EQ(store[7], 0);  // capacity 4 x dimension 2, beyond Count 2

    // Index 7 is vertex 3, slot 1. Set writes there but leaves Count, VertexCount and that
    // vertex's slot count alone, and raises Version by one per call.
    store.Set(7, 9);
    store.Set(0, 1);
    EXPECT_EQ(store[7], 9);
    EXPECT_EQ(store[0], 1);
    EXPECT_EQ(store.Version(), 2);
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.VertexCount(), 1);
    EXPECT_EQ(store.SlotCounts()[3], 0);
}

TEST(MeshAttributeCollection, RejectsIndexOutsideTheArray) {
    // Flat indices must lie in 0 to Capacity x Dimension - 1, and the vertex given to Add must not
    // be negative.
    const Thrown& message = Expected::ArrayIndex;
    Store store(0, 2);
    store.Add(1);  // capacity 4: flat indices 0 to 7
    const std::function<void()> rejected[] = {
        [&] { (void)store[-1]; },
        [&] { (void)store[8]; },
        [&] { (void)store[INT_MAX]; },
        [&] { store.Set(-1, 0); },
        [&] { store.Set(8, 0); },
        [&] { store.Add(1, -1); },
        [&] { store.Add(1, INT_MIN); },
    };
    for (const auto& action : rejected) EXPECT_EQ(ThrownBy(action), message);
    // The same rejection has the type IndexOutOfRangeException.
    EXPECT_THROW(store.Set(8, 0), Platform::IndexOutOfRangeException);
    // Each rejected call left the store as it was: one slot of vertex 0 filled, so no vertex is
    // counted yet.
    EXPECT_EQ(store.Version(), 0);
    EXPECT_EQ(store.VertexCount(), 0);
    EXPECT_EQ(store.SlotCounts()[0], 1);
    EXPECT_EQ(store.Capacity(), 4);

    // Zero slots per vertex leave an appended value nowhere to go.
    Store noSlots(4, 0);
    EXPECT_EQ(ThrownBy([&] { noSlots.Add(1); }), message);
}

TEST(MeshAttributeCollection, RejectsSizesBeyondInt32) {
    // 65536 x 65536 is 2^32, past the int32 range.
    EXPECT_THROW(Store(65536, 65536), Platform::OverflowException);
    // Capacity 1 times dimension -1 gives a negative element count.
    EXPECT_THROW(Store(1, -1), Platform::OverflowException);

    Store negative(0, -1);
    // Construction with capacity 0 passes, but the first growth to 4 vertices multiplies by -1.
    EXPECT_THROW(negative.Add(1), Platform::OverflowException);

    Store store(0, 2);
    store.Add(1, 0);
    // Vertex INT_MAX needs INT_MAX + 1 vertices, which overflows int32.
    EXPECT_THROW_MSG(store.Add(1, INT_MAX), Platform::OverflowException,
                     "Arithmetic operation resulted in an overflow.");
    EXPECT_THROW(store.GrowDimension(INT_MAX), Platform::OverflowException);
    // The failed calls leave dimension, capacity and the stored value unchanged.
    EXPECT_EQ(store.Dimension(), 2);
    EXPECT_EQ(store.Capacity(), 4);
    EXPECT_EQ(store[0], 1);
}

TEST(MeshAttributeCollection, RefusesCapacityBelowHeldVertices) {
    Store store;
    for (int i = 0; i < 3; ++i) store.Add(i);
    // Capacity may not drop below the 3 held vertices. Setting it equal to them is allowed and
    // keeps the values.
    EXPECT_THROW(store.SetCapacity(2), Platform::ArgumentOutOfRangeException);
    store.SetCapacity(3);
    EXPECT_EQ(store.Capacity(), 3);
    EXPECT_EQ(Enumerate(store), (std::vector<int>{0, 1, 2}));
}

TEST(MeshAttributeCollection, EnumerationSeesAppendsAndFailsAfterSet) {
    Store store;
    store.Add(1);
    store.Add(2);

    auto appending = store.GetEnumerator();
    std::vector<int> seen;
    while (appending.MoveNext()) {
        seen.push_back(appending.Current());
        // The value appended during the walk is reached too, so enumeration picks up growth made
        // while it runs.
        if (seen.size() == 1) store.Add(3);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // Past the end it stays at the end with the default value.
    EXPECT_FALSE(appending.MoveNext());
    EXPECT_FALSE(appending.MoveNext());
    EXPECT_EQ(appending.Current(), 0);

    auto setting = store.GetEnumerator();
    ASSERT_TRUE(setting.MoveNext());
    // Set raises Version, and the next MoveNext throws. Every later MoveNext throws as well.
    store.Set(2, 30);
    EXPECT_THROW_MSG(setting.MoveNext(), Platform::InvalidOperationException,
                     "Collection was modified; enumeration operation may not execute.");
    EXPECT_THROW(setting.MoveNext(), Platform::InvalidOperationException);

    // Setting a value that was never enumerated still counts as a modification
    // at the end.
    auto finished = store.GetEnumerator();
    while (finished.MoveNext()) {
    }
    // This holds even after the enumerator has already returned false.
    store.Set(0, 10);
    EXPECT_THROW(finished.MoveNext(), Platform::InvalidOperationException);
}

TEST(MeshAttributeCollection, RangeForYieldsEveryFlatElement) {
    // Two Adds under dimension 3 give vertices 0 and 1, so Count is 6 while capacity 4 holds 12
    // elements.
    MeshAttributeCollection<BoneInfluence> influences(0, 3);
    influences.Add({7, 0.5f}, 0);
    influences.Add({2, 0.25f}, 1);
    std::vector<BoneInfluence> seen;
    for (const BoneInfluence& influence : influences) seen.push_back(influence);
    const std::vector<BoneInfluence> expected = {{7, 0.5f}, {}, {}, {2, 0.25f}, {}, {}};
    // Range-for yields the 6 Count elements, with the never-written slots of held vertices as
    // default values; the rest of the capacity is not reached.
    EXPECT_EQ(seen, expected);
}

TEST(MeshAttributeCollection, CopyToTakesCountElementsAtTheIndex) {
    MeshAttributeCollection<Vector3> positions;
    positions.Add({1, 2, 3});
    positions.Add({4, 5, 6});
    std::vector<Vector3> out(4, Vector3{9, 9, 9});
    // Count elements (2 at dimension 1) are written starting at index 1; the elements around them
    // keep 9.
    positions.CopyTo(out, 1);
    EXPECT_EQ(out, (std::vector<Vector3>{{9, 9, 9}, {1, 2, 3}, {4, 5, 6}, {9, 9, 9}}));

    std::vector<Vector3> tooShort(2);
    // From index 1, two elements need 3 places in a destination of 2, so the call is refused and
    // writes nothing.
    EXPECT_THROW(positions.CopyTo(tooShort, 1), Platform::ArgumentException);
    EXPECT_THROW(positions.CopyTo(out, -1), Platform::ArgumentOutOfRangeException);
    EXPECT_EQ(tooShort, std::vector<Vector3>(2));
}

TEST(MeshAttributeCollection, MovingLeavesTheSourceANewStore) {
    Store filled(0, 4);
    filled.Add(1, 2);
    const int* data = filled.Elements().data();

    Store taken(std::move(filled));
    // The move takes the buffer itself (same data pointer), and the source reads as a default
    // store: Count 0, dimension 1, capacity 0.
    EXPECT_EQ(taken.Elements().data(), data);
    EXPECT_EQ(taken.VertexCount(), 3);
    EXPECT_EQ(filled.Count(), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(filled.Dimension(), 1);
    EXPECT_EQ(filled.Capacity(), 0);
    EXPECT_TRUE(Enumerate(filled).empty());

    Store replaced;
    replaced.Add(5);
    replaced = std::move(taken);
    EXPECT_EQ(replaced.Dimension(), 4);
    // Flat index 8 is vertex 2, slot 0, under the moved-in dimension 4.
    EXPECT_EQ(replaced[8], 1);
    EXPECT_EQ(taken.VertexCount(), 0);  // NOLINT(bugprone-use-after-move)
}

// Element arrays are not filled when allocated: every way of reading a slot
// that was never written, after each way of allocating or moving the array,
// must still give the default value.
TEST(MeshAttributeCollection, UnwrittenSlotsReadAsDefaultAfterEveryReallocation) {
    // Each case gives the whole expected flat array. The first Count elements of it are what
    // Values, enumeration and CopyTo must yield.
    struct Case {
        const char* name;
        std::function<Store()> make;
        std::vector<int> elements;
    };
    const Case cases[] = {
        {"set far past the written front", [] {
             Store s(4, 2);
             s.Add(1);
             // Vertex 0 is only half filled, so Count is 0; the value 9 is readable only through
             // the indexer and Elements.
             s.Set(6, 9);
             return s;
         },
         {1, 0, 0, 0, 0, 0, 9, 0}},
        {"grown by a vertex beyond the capacity", [] {
             Store s(0, 2);
             s.Add(1, 0);
             s.Set(7, 8);
             // Vertex 5 grows the capacity from 4 to 8 (16 elements). The earlier 8 stays at index
             // 7, and the new 2 goes to index 10; Count is 6 x 2 = 12.
             s.Add(2, 5);
             return s;
         },
         {1, 0, 0, 0, 0, 0, 0, 8, 0, 0, 2, 0, 0, 0, 0, 0}},
        {"vertex mode skipping vertices, then a raised dimension", [] {
             Store s(0, 1);
             s.Add(1, 2);
             // The second value for vertex 2 raises the dimension to 2, so vertex 2 becomes (1, 2)
             // at flat indices 4 and 5. Count is 6.
             s.Add(2, 2);
             return s;
         },
         {0, 0, 0, 0, 1, 2, 0, 0}},
        {"copied", [] {
             Store s(3, 2);
             // Vertex 1, slot 0 is flat index 2, and vertices 0 and 1 are held.
             s.Add(4, 1);
             const Store copy = s;
             return copy;
         },
         {0, 0, 4, 0, 0, 0}},
        {"capacity raised with nothing held", [] {
             Store s(2, 2);
             s.Set(1, 5);
             // With no vertex held, the value set at index 1 is not carried into the reallocated
             // array and reads 0 afterwards.
             s.SetCapacity(3);
             return s;
         },
         {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Store store = c.make();
        const std::vector<int> front(c.elements.begin(), c.elements.begin() + store.Count());
        EXPECT_EQ(std::vector<int>(store.Values().begin(), store.Values().end()), front);
        for (std::size_t i = 0; i < c.elements.size(); ++i) EXPECT_EQ(store[static_cast<int>(i)], c.elements[i]) << i;
        EXPECT_EQ(Enumerate(store), front);
        // It is pre-filled with -1 so that any element CopyTo fails to write shows up.
        std::vector<int> copied(static_cast<std::size_t>(store.Count()), -1);
        store.CopyTo(copied, 0);
        EXPECT_EQ(copied, front);
        EXPECT_EQ(std::vector<int>(store.Elements().begin(), store.Elements().end()), c.elements);
    }
}

TEST(MeshAttributeCollection, AddVerticesAppendsWholeRowsAfterTheHeldVertices) {
    Store store(0, 3);
    store.Add(9, 1);  // vertices 0 and 1 held, one slot of vertex 1 filled
    const std::vector<int> rows = {1, 2, 0, 3, 4, 0, 5, 6, 0};
    // Each group of Dimension (3) values is one vertex appended after the held ones, and each is
    // given a held slot count of 2.
    store.AddVertices(rows, 2);
    EXPECT_EQ(store.VertexCount(), 5);
    // Vertices 2 to 4 are appended, 5 in all, which doubles capacity 4 to 8.
    EXPECT_EQ(store.Capacity(), 8) << "grown as Add grows: doubled";
    EXPECT_EQ(Enumerate(store), (std::vector<int>{0, 0, 0, 9, 0, 0, 1, 2, 0, 3, 4, 0, 5, 6, 0}));
    EXPECT_EQ(std::vector<int>(store.SlotCounts().begin(), store.SlotCounts().begin() + 5),
              (std::vector<int>{0, 1, 2, 2, 2}));
    EXPECT_EQ(store.Version(), 0);
    store.Add(7, 2);
    // Vertex 2 has a held slot count of 2, so the value goes to slot 2, which is flat index 2 x 3
    // + 2 = 8.
    EXPECT_EQ(store[8], 7) << "a held slot count says where the next value of the vertex goes";

    Store partly(0, 2);
    partly.Add(1);
    // Refused because vertex 0 after the held ones is partly filled.
    EXPECT_THROW(partly.AddVertices(std::vector<int>{1, 2}, 2), Platform::InvalidOperationException);
    // The held slot count must lie between 0 and the dimension (3).
    for (const int held : {-1, 4}) EXPECT_THROW(store.AddVertices(rows, held), Platform::ArgumentOutOfRangeException);
    // Two values do not make a whole row of 3.
    EXPECT_THROW(store.AddVertices(std::vector<int>{1, 2}, 1), Platform::ArgumentOutOfRangeException);
    EXPECT_EQ(store.VertexCount(), 5);
}

TEST(MeshAttributeCollection, VertexRoomFilledAndCommittedHoldsWhatAddVerticesWould) {
    Store store(0, 3);
    // VertexRoom returns a pointer to room for that many whole vertices after the held ones, or
    // null when the capacity lacks it; it never grows the store.
    EXPECT_EQ(store.VertexRoom(1), nullptr) << "no capacity: the store does not grow here";
    store.Add(9, 1);  // capacity 4, vertices 0 and 1 held
    // Capacity 4 with 2 vertices held leaves room for 2 vertices, not 3.
    EXPECT_EQ(store.VertexRoom(3), nullptr);
    int* room = store.VertexRoom(2);
    ASSERT_NE(room, nullptr);
    for (const int value : {1, 2, 0, 3, 4, 0}) *room++ = value;
    // The committed vertices get the same vertex count and slot counts as AddVertices would give,
    // with no growth.
    store.CommitVertices(2, 2);
    EXPECT_EQ(store.Capacity(), 4);
    EXPECT_EQ(Enumerate(store), (std::vector<int>{0, 0, 0, 9, 0, 0, 1, 2, 0, 3, 4, 0}));
    EXPECT_EQ(std::vector<int>(store.SlotCounts().begin(), store.SlotCounts().end()), (std::vector<int>{0, 1, 2, 2}));
    EXPECT_EQ(store.VertexRoom(1), nullptr);
    // The store is full, so no further vertices can be committed.
    EXPECT_THROW(store.CommitVertices(1, 2), Platform::ArgumentOutOfRangeException);

    Store partly(4, 2);
    partly.Add(1);
    EXPECT_EQ(partly.VertexRoom(1), nullptr) << "the vertex after the held ones is partly filled";
    Store fresh(4, 2);
    ASSERT_NE(fresh.VertexRoom(1), nullptr);
    // Under dimension 2 the held slot count must lie between 0 and 2.
    for (const int held : {-1, 3}) EXPECT_THROW(fresh.CommitVertices(1, held), Platform::ArgumentOutOfRangeException);
    EXPECT_EQ(fresh.VertexCount(), 0);
}

TEST(MeshAttributeCollection, SetEachRewritesTheCountElementsAsSetWould) {
    Store store(8, 1);
    for (int i = 1; i <= 3; ++i) store.Add(i);
    // This Set raises Version to 1.
    store.Set(6, 5);  // beyond Count: not rewritten
    // Only the 3 Count elements pass through the function. Version rises once per element,
    // reaching 4, as three Set calls would.
    store.SetEach([](int value) { return value * 10; });
    EXPECT_EQ(Enumerate(store), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(store[6], 5);
    EXPECT_EQ(store.Version(), 4);
}
