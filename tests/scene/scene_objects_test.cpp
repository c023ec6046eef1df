// Scene objects: re-parenting, the children set, ancestry checks, new objects'
// empty state and the scene's lookups.
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace Ostrel::Graphics3D;
using Ostrel::Numerics::Quaternion;
using Ostrel::Numerics::Vector3;
using Skeletal::Skeleton;
using Skeletal::SkeletonAnimation;
using Skeletal::SkeletonBone;

namespace {

// Every field of both transforms gets a value, so a check can see which ones a move clears.
void SetAllValues(Graphics3DObject& object) {
    for (Transform* t : {&object.RestTransform, &object.PoseTransform}) {
        t->LocalPosition = Vector3{1, 2, 3};
        t->LocalRotation = Quaternion{0, 0, 0, 1};
        t->WorldPosition = Vector3{4, 5, 6};
        t->WorldRotation = Quaternion{0, 1, 0, 0};
    }
}

// Copies the children in the order the set iterates them.
std::vector<Graphics3DObject*> ChildrenOf(const Graphics3DObject& object) {
    return {object.Children().begin(), object.Children().end()};
}

}  // namespace

TEST(Graphics3DObject, MoveToTheCurrentParentChangesNothing) {
    SkeletonBone parent(u"parent"), child(u"child"), loose(u"loose");
    child.MoveTo(&parent);
    SetAllValues(child);
    SetAllValues(loose);

    // A move to the current parent, or a move to none while already unparented, changes nothing.
    // World values stay set, and the parent still has one child.
    child.MoveTo(&parent);
    loose.MoveTo(nullptr);

    EXPECT_EQ(child.Parent(), &parent);
    EXPECT_EQ(parent.Children().size(), 1u);
    for (const Graphics3DObject* object : {static_cast<Graphics3DObject*>(&child), static_cast<Graphics3DObject*>(&loose)})
        for (const Transform* t : {&object->RestTransform, &object->PoseTransform}) {
            EXPECT_TRUE(t->WorldPosition.has_value());
            EXPECT_TRUE(t->WorldRotation.has_value());
        }
}

TEST(Graphics3DObject, MoveToNoneDetachesAndClearsWorldValues) {
    SkeletonBone parent(u"parent"), child(u"child");
    child.MoveTo(&parent);
    SetAllValues(child);

    // Detaching clears the world position and rotation of both transforms but keeps the local
    // ones.
    child.MoveTo(nullptr);

    EXPECT_EQ(child.Parent(), nullptr);
    EXPECT_FALSE(parent.Children().Contains(&child));
    EXPECT_TRUE(parent.Children().empty());
    for (const Transform* t : {&child.RestTransform, &child.PoseTransform}) {
        EXPECT_FALSE(t->WorldPosition.has_value());
        EXPECT_FALSE(t->WorldRotation.has_value());
        EXPECT_EQ(t->LocalPosition, (Vector3{1, 2, 3}));
        EXPECT_EQ(t->LocalRotation, (Quaternion{0, 0, 0, 1}));
    }
}

TEST(Graphics3DObject, MoveBetweenParentsLeavesOneMembership) {
    SkeletonBone a(u"a"), b(u"b"), child(u"child");
    child.MoveTo(&a);
    // The second move takes the child out of a's set, so it belongs to b only.
    child.MoveTo(&b);
    EXPECT_FALSE(a.Children().Contains(&child));
    EXPECT_TRUE(a.Children().empty());
    EXPECT_EQ(ChildrenOf(b), std::vector<Graphics3DObject*>{&child});
    EXPECT_EQ(child.Parent(), &b);
    EXPECT_FALSE(b.Children().Contains(nullptr));
    EXPECT_FALSE(b.Children().Contains(&a));
}

TEST(Graphics3DObject, ChildrenKeepAddOrderAndReuseTheLatestFreedPlace) {
    SkeletonBone parent(u"p"), other(u"o");
    SkeletonBone c1(u"1"), c2(u"2"), c3(u"3"), c4(u"4"), c5(u"5");
    // Four children are added in order.
    for (SkeletonBone* c : {&c1, &c2, &c3, &c4}) c->MoveTo(&parent);
    c2.MoveTo(&other);
    // c2's place is freed first and c4's last; each move adds the child to other's set.
    c4.MoveTo(&other);
    c5.MoveTo(&parent);  // takes c4's place, the most recently freed
    EXPECT_EQ(ChildrenOf(parent), (std::vector<Graphics3DObject*>{&c1, &c3, &c5}));
    c2.MoveTo(&parent);  // then c2's
    EXPECT_EQ(ChildrenOf(parent), (std::vector<Graphics3DObject*>{&c1, &c2, &c3, &c5}));
    EXPECT_EQ(parent.Children().size(), 4u);
}

// Destroying a child removes it from its parent's set, and destroying a parent leaves its child
// with no parent.
TEST(Graphics3DObject, DestroyingEitherEndUnlinks) {
    SkeletonBone parent(u"p");
    {
        SkeletonBone child(u"c");
        child.MoveTo(&parent);
    }
    EXPECT_TRUE(parent.Children().empty());

    SkeletonBone orphan(u"o");
    {
        SkeletonBone shortLived(u"s");
        orphan.MoveTo(&shortLived);
    }
    EXPECT_EQ(orphan.Parent(), nullptr);

    // A skeleton frees its bones in list order whatever the links, cycles included.
    auto skeleton = std::make_unique<Skeleton>(u"s");
    for (int i = 0; i < 4; ++i) skeleton->Bones.push_back(std::make_unique<SkeletonBone>(u"b"));
    // Bones 0, 3 and 1 form a loop, and bone 2 is its own parent; the reset only has to complete.
    skeleton->Bones[0]->MoveTo(skeleton->Bones[3].get());
    skeleton->Bones[3]->MoveTo(skeleton->Bones[1].get());
    skeleton->Bones[1]->MoveTo(skeleton->Bones[0].get());
    skeleton->Bones[2]->MoveTo(skeleton->Bones[2].get());
    skeleton.reset();
}

TEST(Graphics3DObject, AncestryFollowsTheParentChain) {
    SkeletonBone root(u"r"), mid(u"m"), leaf(u"l"), loopA(u"a"), loopB(u"b"), tail(u"t");
    mid.MoveTo(&root);
    leaf.MoveTo(&mid);
    // A move that closes a loop is made; the check still ends.
    loopA.MoveTo(&loopB);
    loopB.MoveTo(&loopA);
    tail.MoveTo(&loopA);

    EXPECT_TRUE(root.IsAncestorOf(leaf));
    EXPECT_TRUE(mid.IsAncestorOf(leaf));
    EXPECT_FALSE(leaf.IsAncestorOf(root));
    EXPECT_FALSE(leaf.IsAncestorOf(leaf));
    EXPECT_FALSE(root.IsAncestorOf(root));
    EXPECT_TRUE(loopB.IsAncestorOf(tail));
    // An object is its own ancestor only when it lies on a loop: loopA's parent is loopB, whose
    // parent is loopA.
    EXPECT_TRUE(loopA.IsAncestorOf(loopA));
    EXPECT_FALSE(root.IsAncestorOf(tail));
}

TEST(Skeleton, FindsParentCycles) {
    struct Case {
        const char* name;
        // Entry i is the index of bone i's parent.
        std::vector<int> parents;  // -1: none
        bool cycle;
    };
    const Case cases[] = {
        {"no bones", {}, false},
        {"roots only", {-1, -1}, false},
        {"parents after their children", {2, 2, -1, 0}, false},
        {"a bone under itself", {-1, 1}, true},
        {"two bones under each other", {1, 0, -1}, true},
        {"a chain that runs into a loop", {1, 2, 3, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Skeleton skeleton(u"s");
        for (size_t i = 0; i < c.parents.size(); ++i) skeleton.Bones.push_back(std::make_unique<SkeletonBone>(u"b"));
        for (size_t i = 0; i < c.parents.size(); ++i)
            if (c.parents[i] >= 0) skeleton.Bones[i]->MoveTo(skeleton.Bones[static_cast<size_t>(c.parents[i])].get());
        EXPECT_EQ(skeleton.HasParentCycle(), c.cycle);
    }

    // A long chain is checked in linear time, and a parent outside the
    // skeleton is just an ancestor.
    Skeleton chain(u"chain");
    SkeletonBone outside(u"outside");
    for (int i = 0; i < 100000; ++i) {
        chain.Bones.push_back(std::make_unique<SkeletonBone>(u"b"));
        // Bone 0 hangs under a bone not in the list, and every later bone hangs under the one
        // before it.
        chain.Bones.back()->MoveTo(i == 0 ? &outside : chain.Bones[static_cast<size_t>(i) - 1].get());
    }
    EXPECT_FALSE(chain.HasParentCycle());
}

TEST(SceneObjects, NewObjectsAreEmpty) {
    const Mesh mesh;
    const auto expectEmpty = [](const auto& store) {
        EXPECT_EQ(store.Count(), 0);
        EXPECT_EQ(store.Dimension(), 1);
        EXPECT_EQ(store.Capacity(), 0);
    };
    // Every attribute store of a new mesh reads as empty, with dimension 1 and capacity 0.
    expectEmpty(mesh.Positions);
    expectEmpty(mesh.Normals);
    expectEmpty(mesh.Tangents);
    expectEmpty(mesh.Colours);
    expectEmpty(mesh.UVLayers);
    expectEmpty(mesh.Influences);
    expectEmpty(mesh.Faces);
    EXPECT_TRUE(mesh.Materials.empty());

    const Model model(u"vek");
    EXPECT_EQ(model.Name, u"vek");
    EXPECT_EQ(model.Skeleton, nullptr);
    EXPECT_TRUE(model.Meshes.empty());
    EXPECT_TRUE(model.Materials.empty());
    EXPECT_EQ(model.Parent(), nullptr);
    EXPECT_TRUE(model.Children().empty());
    for (const Transform* t : {&model.RestTransform, &model.PoseTransform}) {
        EXPECT_FALSE(t->LocalPosition || t->LocalRotation || t->WorldPosition || t->WorldRotation);
    }
}

TEST(SceneObjects, TexturesAreFoundBySlotNameWithCase) {
    Material material(u"m");
    material.Textures.emplace(u"DiffuseMap", std::make_unique<Texture>(u"t", u"images/d.png"));
    const auto found = material.Textures.find(std::u16string_view(u"DiffuseMap"));
    ASSERT_NE(found, material.Textures.end());
    EXPECT_EQ(found->second->FilePath, u"images/d.png");
    // The lookup by string view matches case exactly, so a lower-case slot name finds nothing.
    EXPECT_EQ(material.Textures.find(std::u16string_view(u"diffusemap")), material.Textures.end());
}

TEST(Graphics3DScene, GetFirstInstanceMatchesTheExactClass) {
    Model model(u"vek");
    SkeletonAnimation animation(u"anim");
    // The scene starts with the model in Objects, which the first lookup below shows.
    Graphics3DScene scene(model);
    scene.Objects.push_back(&animation);

    EXPECT_EQ(scene.GetFirstInstance<Model>(), &model);
    EXPECT_EQ(scene.GetFirstInstance<SkeletonAnimation>(), &animation);
    EXPECT_EQ(scene.GetFirstInstance<Skeleton>(), nullptr);
    // Only the exact class matches. Asking for Graphics3DObject or Animation finds nothing, even
    // though both objects are stored as Graphics3DObject pointers.
    EXPECT_EQ(scene.GetFirstInstance<Graphics3DObject>(), nullptr);
    EXPECT_EQ(scene.GetFirstInstance<Animation>(), nullptr);

    // Children are not searched.
    Skeleton child(u"s");
    child.MoveTo(&model);
    EXPECT_EQ(scene.GetFirstInstance<Skeleton>(), nullptr);
}

TEST(Graphics3DScene, TryGetFirstSkeletonTakesSkeletonThenModelThenAnimation) {
    Skeleton rootSkeleton(u"root");
    Skeleton animated(u"animated");
    Model bare(u"bare"), rigged(u"rigged");
    rigged.Skeleton = std::make_unique<Skeleton>(u"rig");
    SkeletonAnimation animation(u"anim"), unrigged(u"unrigged");
    animation.Skeleton = &animated;

    // The search order: any Skeleton among the roots first, then the first model's skeleton, then
    // the first animation's skeleton. Only the first model and the first animation are looked at.
    struct Case {
        const char* name;
        std::vector<Graphics3DObject*> roots;
        Skeleton* expected;
    };
    const Case cases[] = {
        {"a model with a skeleton", {&rigged}, rigged.Skeleton.get()},
        {"a model without", {&bare}, nullptr},
        {"only the first model counts", {&bare, &rigged}, nullptr},
        {"a skeleton root before the model's", {&rigged, &rootSkeleton}, &rootSkeleton},
        {"the model's before the animation's", {&animation, &rigged}, rigged.Skeleton.get()},
        {"the animation's last", {&bare, &animation}, &animated},
        {"only the first animation counts", {&unrigged, &animation}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene is built on the first root, and then Objects is replaced by the full list.
        Graphics3DScene scene(*c.roots.front());
        scene.Objects = c.roots;
        // found is preset to a non-null skeleton, so a false return must also reset it to null.
        Skeleton* found = &rootSkeleton;
        EXPECT_EQ(scene.TryGetFirstSkeleton(found), c.expected != nullptr);
        EXPECT_EQ(found, c.expected);
    }
}
