// The Cast node model: kinds, property storage, tree moves, string lookups
// and node sizes.
#include "cast/nodes.h"

#include "fake_property.h"
#include "platform/text.h"
#include "support/expect_throw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace Druvo;
using namespace Druvo::Nodes;
using Ostrel::Vector2;
using Ostrel::Vector3;
using Ostrel::Vector4;

namespace {

// Collects property names in the order the node's store yields them, so a test can check both
// where new names are appended and that a replaced name stays where it first appeared.
std::vector<std::u16string> Names(const CastNode& node) {
    std::vector<std::u16string> names;
    for (const auto& entry : node.Properties) names.push_back(entry.Name);
    return names;
}

// Returns the children as raw pointers in order, so they can be compared with the addresses of the
// references that AddNode and AddChild return.
std::vector<const CastNode*> ChildrenOf(const CastNode& node) {
    std::vector<const CastNode*> children;
    for (const auto& child : node.Children()) children.push_back(child.get());
    return children;
}

}  // namespace

// Each kind is built fresh through its factory and checked for its identifier, type name and empty
// state.
TEST(CastNode, NewNodesOfEveryKind) {
    struct Case {
        std::function<std::unique_ptr<CastNode>()> make;
        const char* letters;
        std::string_view typeName;
    };
    const Case cases[] = {
        {[] { return std::make_unique<CastNode>(CastNodeIdentifier::Root); }, "root", "Druvo.CastNode"},
        {[] { return std::make_unique<ModelNode>(); }, "modl", "Druvo.Nodes.ModelNode"},
        {[] { return std::make_unique<MeshNode>(); }, "mesh", "Druvo.Nodes.MeshNode"},
        {[] { return std::make_unique<SkeletonNode>(); }, "skel", "Druvo.Nodes.SkeletonNode"},
        {[] { return std::make_unique<BoneNode>(); }, "bone", "Druvo.Nodes.BoneNode"},
        {[] { return std::make_unique<AnimationNode>(); }, "anim", "Druvo.Nodes.AnimationNode"},
        {[] { return std::make_unique<CurveNode>(); }, "curv", "Druvo.Nodes.CurveNode"},
        {[] { return std::make_unique<NotificationTrackNode>(); }, "ntif", "Druvo.Nodes.NotificationTrackNode"},
        {[] { return std::make_unique<MaterialNode>(); }, "matl", "Druvo.Nodes.MaterialNode"},
        {[] { return std::make_unique<MetadataNode>(); }, "meta", "Druvo.Nodes.MetadataNode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        const auto node = c.make();
        // memcmp compares the identifier's bytes in memory order, so the stored value must be laid
        // out so that its bytes spell the four letters in sequence.
        const auto identifier = static_cast<std::uint32_t>(node->Identifier());
        EXPECT_EQ(std::memcmp(&identifier, c.letters, 4), 0);
        EXPECT_EQ(node->TypeName(), c.typeName);
        // 24 is the size of a node with no properties and no children. Every size check below
        // builds on this figure.
        EXPECT_EQ(node->DataSize(), 24);
        EXPECT_EQ(node->Hash, 0u);
        EXPECT_TRUE(node->Properties.Empty());
        EXPECT_TRUE(node->Children().empty());
        EXPECT_EQ(node->Parent(), nullptr);
    }
}

// Each element type of an array property maps to its own property identifier, so the identifier
// follows from the template argument alone.
TEST(CastNode, ArrayPropertiesCarryTheirElementIdentifier) {
    EXPECT_EQ(CastArrayProperty<std::uint8_t>().Identifier(), CastPropertyIdentifier::Byte);
    EXPECT_EQ(CastArrayProperty<std::uint16_t>().Identifier(), CastPropertyIdentifier::Short);
    EXPECT_EQ(CastArrayProperty<std::uint32_t>().Identifier(), CastPropertyIdentifier::Integer32);
    EXPECT_EQ(CastArrayProperty<std::uint64_t>().Identifier(), CastPropertyIdentifier::Integer64);
    EXPECT_EQ(CastArrayProperty<float>().Identifier(), CastPropertyIdentifier::Float);
    EXPECT_EQ(CastArrayProperty<double>().Identifier(), CastPropertyIdentifier::Double);
    EXPECT_EQ(CastArrayProperty<Vector2>().Identifier(), CastPropertyIdentifier::Vector2);
    EXPECT_EQ(CastArrayProperty<Vector3>().Identifier(), CastPropertyIdentifier::Vector3);
    EXPECT_EQ(CastArrayProperty<Vector4>().Identifier(), CastPropertyIdentifier::Vector4);
    // These two raw values are pinned because they reach the output unchanged as a property's
    // identifier.
    EXPECT_EQ(static_cast<std::uint16_t>(CastPropertyIdentifier::Vector2), 0x7632);
    EXPECT_EQ(static_cast<std::uint16_t>(CastPropertyIdentifier::String), 0x73);
}

// Adding under a name that already exists replaces the value but keeps the name's first position.
// Here "n" stays ahead of "s" and now reads "b".
TEST(CastNode, ReplacedPropertyKeepsItsPosition) {
    BoneNode node;
    node.AddString(u"n", u"a");
    node.AddValue<std::uint32_t>(u"s", 7);
    node.AddString(u"n", u"b");
    EXPECT_EQ(Names(node), (std::vector<std::u16string>{u"n", u"s"}));
    EXPECT_EQ(node.GetStringValue(u"n"), u"b");

    // Stored directly, under the same rule.
    node.Properties.Set(u"s", std::make_unique<CastArrayProperty<Vector4>>(Vector4{1, 2, 3, 4}));
    node.Properties.Set(u"p", std::make_unique<CastArrayProperty<std::uint32_t>>());
    EXPECT_EQ(Names(node), (std::vector<std::u16string>{u"n", u"s", u"p"}));
    EXPECT_EQ(node.Properties.Find(u"s")->Identifier(), CastPropertyIdentifier::Vector4);
    EXPECT_EQ(node.Properties.Find(u"N"), nullptr);  // names are case-sensitive
}

// 40 numbered names are added, then two are replaced. Because "k3" and "k31" share a prefix,
// replacing one must leave the other and its neighbours alone.
TEST(CastNode, ManyPropertiesKeepOrderAndReplaceInPlace) {
    CastNode node(CastNodeIdentifier::Root);
    std::vector<std::u16string> expected;
    for (int i = 0; i < 40; ++i) {
        expected.push_back(u"k" + Platform::Text::ToText(i));
        node.AddValue<std::uint32_t>(expected.back(), static_cast<std::uint32_t>(i));
    }
    node.AddString(u"k3", u"three");
    node.AddString(u"k31", u"thirty-one");
    EXPECT_EQ(Names(node), expected);
    EXPECT_EQ(node.GetStringValue(u"k3"), u"three");
    EXPECT_EQ(node.GetStringValue(u"k31"), u"thirty-one");
    // k30 was never replaced, so it must still be the one-element Integer32 array holding 30.
    const auto* k30 = dynamic_cast<const CastArrayProperty<std::uint32_t>*>(node.Properties.Find(u"k30"));
    ASSERT_NE(k30, nullptr);
    EXPECT_EQ(k30->Values, std::vector<std::uint32_t>{30});
    // The loop stops at k39, so k40 was never added.
    EXPECT_EQ(node.Properties.Find(u"k40"), nullptr);
}

// A null property is rejected by name and leaves the store unchanged, so no empty slot is ever
// stored.
TEST(CastNode, RejectsNullProperty) {
    CastNode node(CastNodeIdentifier::Root);
    EXPECT_THROW_MSG(node.Properties.Set(u"x", std::unique_ptr<CastStringProperty>()), Platform::ArgumentNullException,
                     "Value cannot be null. (Parameter 'property')");
    EXPECT_TRUE(node.Properties.Empty());
}

// A missing name throws KeyNotFoundException. The message gives the name in UTF-8 (é becomes C3
// A9) and the node's type name.
TEST(CastNode, GetStringValueFailures) {
    MaterialNode material;
    EXPECT_THROW_MSG(material.GetStringValue(u"\u00E9"), Platform::KeyNotFoundException,
                     "Failed to find property: \xC3\xA9 in node of type: Druvo.Nodes.MaterialNode");

    BoneNode bone;
    bone.AddString(u"n", u"a");
    // The array replaces the text under "n". GetStringValue then finds the name with the wrong
    // type and throws InvalidCastException naming the stored property's type.
    bone.AddValue<std::uint32_t>(u"n", 1);  // an array takes the text's place
    EXPECT_THROW_MSG(bone.GetStringValue(u"n"), Platform::InvalidCastException,
                     "Invalid property type: Druvo.CastArrayProperty<Integer32> for key: n in node of type: "
                     "Druvo.Nodes.BoneNode");
    // With a fallback given, a wrong type and a missing name both return the fallback instead of
    // throwing.
    EXPECT_EQ(bone.GetStringValue(u"n", u"fallback"), u"fallback");
    EXPECT_EQ(bone.GetStringValue(u"missing", u"fallback"), u"fallback");
}

// ToString differs by kind. A bone gives its "n" text, or empty when "n" is missing, and a mesh
// with nothing set gives empty too. Skeleton and root fall back to their type name. A curve reads
// "nn" and a notification track reads "n", and both throw when that property is missing.
TEST(CastNode, TextForms) {
    BoneNode bone;
    EXPECT_EQ(bone.ToString(), u"");
    bone.AddString(u"n", u"pelvis");
    EXPECT_EQ(bone.ToString(), u"pelvis");

    MeshNode mesh;
    EXPECT_EQ(mesh.ToString(), u"");
    EXPECT_EQ(SkeletonNode().ToString(), u"Druvo.Nodes.SkeletonNode");
    EXPECT_EQ(CastNode(CastNodeIdentifier::Root).ToString(), u"Druvo.CastNode");

    CurveNode curve;
    // Setting "n" does not help a curve, because it only reads "nn".
    curve.AddString(u"n", u"not the curve's name");
    EXPECT_THROW_MSG(curve.ToString(), Platform::KeyNotFoundException,
                     "Failed to find property: nn in node of type: Druvo.Nodes.CurveNode");
    curve.AddString(u"nn", u"tag_origin");
    EXPECT_EQ(curve.ToString(), u"tag_origin");

    EXPECT_THROW_MSG(NotificationTrackNode().ToString(), Platform::KeyNotFoundException,
                     "Failed to find property: n in node of type: Druvo.Nodes.NotificationTrackNode");
    // An array property prints its type name, and a string property prints its text.
    EXPECT_EQ(CastArrayProperty<Vector3>().ToString(), u"Druvo.CastArrayProperty<Vector3>");
    EXPECT_EQ(CastStringProperty(u"z").ToString(), u"z");
}

// AddNode appends a child and returns a reference to it. SetParent moves a node between parents
// while each parent keeps its children in order.
TEST(CastNode, ChildrenMoveBetweenParents) {
    CastNode root(CastNodeIdentifier::Root);
    CastNode other(CastNodeIdentifier::Root);
    auto& first = root.AddNode<ModelNode>();
    auto& second = root.AddNode<AnimationNode>();
    EXPECT_EQ(ChildrenOf(root), (std::vector<const CastNode*>{&first, &second}));
    EXPECT_EQ(first.Parent(), &root);

    // Moving a node to the parent it already has still moves it to the end of that parent's list.
    first.SetParent(root);  // the same parent again: to the end
    EXPECT_EQ(ChildrenOf(root), (std::vector<const CastNode*>{&second, &first}));

    first.SetParent(other);
    EXPECT_EQ(ChildrenOf(root), (std::vector<const CastNode*>{&second}));
    EXPECT_EQ(ChildrenOf(other), (std::vector<const CastNode*>{&first}));
    EXPECT_EQ(first.Parent(), &other);

    // Detach hands ownership of the node to the caller, clears its parent and removes it from the
    // old parent's list. A second Detach returns null because the node no longer has a parent.
    std::unique_ptr<CastNode> detached = first.Detach();
    EXPECT_EQ(detached.get(), &first);
    EXPECT_EQ(first.Parent(), nullptr);
    EXPECT_TRUE(other.Children().empty());
    EXPECT_EQ(first.Detach(), nullptr);  // already the caller's

    // AddChild takes ownership, appends the node and returns a reference to the same node.
    auto& reattached = root.AddChild(std::move(detached));
    EXPECT_EQ(ChildrenOf(root), (std::vector<const CastNode*>{&second, &reattached}));
    EXPECT_EQ(reattached.Parent(), &root);
}

// Any move that would make a node its own ancestor, or would move a node that no parent owns,
// throws InvalidOperationException and leaves the tree as it was.
TEST(CastNode, RejectsMovesThatBreakTheTree) {
    CastNode root(CastNodeIdentifier::Root);
    auto& model = root.AddNode<ModelNode>();
    auto& skeleton = model.AddNode<SkeletonNode>();
    auto& bone = skeleton.AddNode<BoneNode>();

    EXPECT_THROW(model.SetParent(bone), Platform::InvalidOperationException);   // under its own descendant
    EXPECT_THROW(model.SetParent(model), Platform::InvalidOperationException);  // under itself
    EXPECT_THROW(root.SetParent(bone), Platform::InvalidOperationException);    // root is owned by its caller

    // The free skeleton would end up under its own child bone, a cycle like the ones above.
    auto free = std::make_unique<SkeletonNode>();
    auto& inner = free->AddNode<BoneNode>();
    EXPECT_THROW(inner.AddChild(std::move(free)), Platform::InvalidOperationException);

    // Nothing moved.
    EXPECT_EQ(ChildrenOf(root), (std::vector<const CastNode*>{&model}));
    EXPECT_EQ(ChildrenOf(model), (std::vector<const CastNode*>{&skeleton}));
    EXPECT_EQ(ChildrenOf(skeleton), (std::vector<const CastNode*>{&bone}));
}

// A node holding one text property costs 24 + 8 + name bytes + text bytes + 1, with both name and
// text counted in UTF-8. For example, "n" with "ab" gives 24 + 8 + 1 + 2 + 1 = 36, and an empty
// text gives 34.
TEST(CastNode, SizesCountUtf8Bytes) {
    struct Case {
        std::u16string name;
        std::u16string text;
        std::int32_t size;
    };
    const Case cases[] = {
        {u"n", u"ab", 36},
        {u"\u00E9", u"ab", 37},    // two-byte name
        {u"n", u"\u20AC", 37},     // three-byte text
        {u"n", u"", 34},
        {u"n", u"\xD800", 37},     // an unpaired surrogate is written as U+FFFD
    };
    for (const Case& c : cases) {
        CastNode node(CastNodeIdentifier::Root);
        node.AddString(c.name, c.text);
        EXPECT_EQ(node.DataSize(), c.size) << c.size;
    }

    // An array property's own DataSize counts only its values: 3 Vector3 × 12 bytes = 36. An empty
    // array counts 0 values and 0 bytes.
    CastArrayProperty<Vector3> three(std::vector<Vector3>(3));
    EXPECT_EQ(three.ValueCount(), 3);
    EXPECT_EQ(three.DataSize(), 36);
    EXPECT_EQ(CastArrayProperty<Vector3>().ValueCount(), 0);
    EXPECT_EQ(CastArrayProperty<Vector3>().DataSize(), 0);
}

// A parent's size adds each child's whole size to its own header and properties. The model is 24 +
// 41 (the mesh) + 24 (the material) = 89, and the root is 36 + 89 = 125.
TEST(CastNode, ParentSizeIncludesWholeSubtrees) {
    CastNode root(CastNodeIdentifier::Root);
    root.AddString(u"n", u"ab");                       // 24 + 8 + 1 + 3
    auto& model = root.AddNode<ModelNode>();
    model.AddNode<MeshNode>().AddValue<double>(u"d", 1.0);  // 24 + 8 + 1 + 8
    model.AddNode<MaterialNode>();                          // 24
    EXPECT_EQ(model.DataSize(), 24 + 41 + 24);
    EXPECT_EQ(root.DataSize(), 36 + 24 + 41 + 24);
}

// Sizes are 32-bit signed. FakeProperty's second argument is its value size in bytes, so max - 24
// - 9 fills the node exactly to 2147483647. One byte more throws OverflowException.
TEST(CastNode, RejectsSizeBeyondThirtyTwoBits) {
    constexpr std::int64_t max = 2147483647;
    // One property named "x" costs 9 bytes besides its values.
    CastNode fits(CastNodeIdentifier::Root);
    fits.Properties.Set(u"x", std::make_unique<FakeProperty>(CastPropertyIdentifier::Byte, max - 24 - 9));
    EXPECT_EQ(fits.DataSize(), max);

    CastNode over(CastNodeIdentifier::Root);
    over.Properties.Set(u"x", std::make_unique<FakeProperty>(CastPropertyIdentifier::Byte, max - 24 - 8));
    EXPECT_THROW_MSG(over.DataSize(), Platform::OverflowException, "Arithmetic operation resulted in an overflow.");

    // Each child fits; together they do not.
    CastNode root(CastNodeIdentifier::Root);
    // Each mesh is 24 + 8 + 2 + 1073741823 bytes, which fits alone. Two of them plus the root's 24
    // exceed the limit, so the error appears only at the parent.
    for (int i = 0; i < 2; ++i) {
        root.AddNode<MeshNode>().Properties.Set(u"vp",
                                                std::make_unique<FakeProperty>(CastPropertyIdentifier::Vector3, max / 2));
    }
    EXPECT_GT(root.Children()[0]->DataSize(), 0);
    EXPECT_THROW(root.DataSize(), Platform::OverflowException);
}

// A UV layer is a property named "u" followed by its number. Adding the same number again replaces
// it in place with a new empty array, and the returned reference points to the stored one.
TEST(CastNode, UVLayersAreNamedByNumberAndReplaced) {
    MeshNode mesh;
    mesh.AddString(u"vp", u"");
    auto& first = mesh.AddUVLayer(0);
    first.Values.push_back({0.5f, 0.25f});
    auto& again = mesh.AddUVLayer(0);
    mesh.AddUVLayer(12);
    EXPECT_EQ(Names(mesh), (std::vector<std::u16string>{u"vp", u"u0", u"u12"}));
    EXPECT_TRUE(again.Values.empty());
    EXPECT_EQ(mesh.Properties.Find(u"u0"), &again);
}

// A capacity only reserves room and adds no values, while AddValue stores a single element. The
// range overloads copy their input when called, so later changes to the source are not seen. Any
// iterable works, including a list, and elements are converted to the array's type.
TEST(CastNode, ArraysReserveAndCopy) {
    CastNode node(CastNodeIdentifier::Root);
    auto& reserved = node.AddArray<std::uint32_t>(u"wb", 100);
    EXPECT_TRUE(reserved.Values.empty());
    EXPECT_GE(reserved.Values.capacity(), 100u);
    EXPECT_EQ(node.AddValue<std::uint32_t>(u"one", 100).Values, std::vector<std::uint32_t>{100});

    std::vector<Vector3> source{{1, 2, 3}, {4, 5, 6}};
    auto& copy = node.AddArray<Vector3>(u"vp", std::span<const Vector3>(source));
    source[0] = {9, 9, 9};
    source.push_back({7, 7, 7});
    EXPECT_EQ(copy.Values, (std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}}));

    const std::list<float> weights{0.5f, 0.25f};
    EXPECT_EQ(node.AddArray<float>(u"wv", weights).Values, (std::vector<float>{0.5f, 0.25f}));
    const std::vector<int> corners{1, 4, 9};  // converted element by element
    EXPECT_EQ(node.AddArray<std::uint32_t>(u"f", corners).Values, (std::vector<std::uint32_t>{1, 4, 9}));
}

// A negative capacity throws before anything is stored, so the existing "wb" text survives.
TEST(CastNode, RejectsNegativeCapacity) {
    CastNode node(CastNodeIdentifier::Root);
    node.AddString(u"wb", u"kept");
    EXPECT_THROW_MSG(node.AddArray<float>(u"wb", -1), Platform::ArgumentOutOfRangeException,
                     "Non-negative number required. (Parameter 'capacity')");
    EXPECT_EQ(node.GetStringValue(u"wb"), u"kept");  // the failed call stored nothing
}
