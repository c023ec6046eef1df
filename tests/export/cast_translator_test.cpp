// The Cast translator: the node tree it builds for models and animations,
// compared with hand-built trees written by the Cast writer, and the details
// that decide single bytes (parents, frames, modes, UV layers).
#include "export/cast/cast_translator.h"

#include "cast/cast_hasher.h"
#include "cast/cast_writer.h"
#include "cast/nodes.h"
#include "platform/errors.h"
#include "platform/program_name.h"
#include "scene_fixtures.h"
#include "support/cast_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

using namespace Sorvane::Testing;
using namespace Druvo::Nodes;
using Druvo::CastNode;
using Ostrel::Vector2;
using Ostrel::Vector3;
using Ostrel::Vector4;
using Skeletal::SkeletonAnimation;
using Skeletal::SkeletonAnimationTrack;

// Runs the translator on a scene rooted at the given object and returns the bytes written. It also
// checks that the translator leaves the caller's stream open.
Platform::Bytes WriteScene(Graphics3DObject& root) {
    Platform::MemoryStream stream;
    Cast::CastTranslator().Write(stream, "out.cast", Graphics3DScene(root));
    EXPECT_TRUE(stream.IsOpen());
    return stream.Data();
}

// Serialises a hand-built tree with the Cast writer. Byte equality with WriteScene means the
// translator built the same nodes and properties in the same order.
Platform::Bytes WriteTree(const CastNode& root) {
    Platform::MemoryStream stream;
    Druvo::CastWriter::Save(stream, root);
    return stream.Data();
}

// A missing program name becomes an empty string, so the "s" property is still written.
std::u16string ProgramNameOrEmpty() { return Platform::ProgramName().value_or(std::u16string()); }

// The root and metadata node every file starts with.
std::unique_ptr<CastNode> ExpectedRoot() {
    // Every translator output begins with this metadata node, even for scenes that yield nothing
    // else, as later tests show. So each expected tree starts from it.
    auto root = std::make_unique<CastNode>(Druvo::CastNodeIdentifier::Root);
    auto& metadata = root->AddNode<MetadataNode>();
    metadata.AddString(u"up", u"z");
    metadata.AddString(u"s", ProgramNameOrEmpty());
    return root;
}

TEST(CastTranslator, WritesAModelWithSkeletonMeshesAndMaterials) {
    ModelFixture fixture;
    const Platform::Bytes written = WriteScene(fixture.model);

    auto root = ExpectedRoot();
    // The expected property sets differ from bone to bone: the root alone gets world position and
    // rotation, and head has no rotation. The byte comparison below holds the translator to
    // exactly these sets and this order.
    auto& model = root->AddNode<ModelNode>();
    auto& skeleton = model.AddNode<SkeletonNode>();
    auto& rootBone = skeleton.AddNode<BoneNode>();
    rootBone.AddString(u"n", u"root");
    rootBone.AddValue(u"lp", Vector3{0, 0, 1});
    rootBone.AddValue(u"lr", Vector4{0, 0, 0, 1});
    rootBone.AddValue(u"wp", Vector3{0, 0, 1});
    rootBone.AddValue(u"wr", Vector4{0, 0, 0, 1});
    // 0xFFFFFFFF as the parent index marks a bone with no parent. Child bones give their parent's
    // index in the skeleton, so spine points at 0 and head at 1.
    rootBone.AddValue(u"p", std::uint32_t{0xFFFFFFFF});
    auto& spine = skeleton.AddNode<BoneNode>();
    spine.AddString(u"n", u"spine");
    spine.AddValue(u"lp", Vector3{0, 0, 2});
    spine.AddValue(u"lr", Vector4{0, 0.5f, 0, 0.75f});
    spine.AddValue(u"p", std::uint32_t{0});
    auto& head = skeleton.AddNode<BoneNode>();
    head.AddString(u"n", u"head");
    head.AddValue(u"lp", Vector3{0, 0.25f, 3});
    head.AddValue(u"p", std::uint32_t{1});

    auto& first = model.AddNode<MeshNode>();
    first.AddArray<Vector3>(u"vp", std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    first.AddArray<Vector3>(u"vn", std::vector<Vector3>(3, Vector3{0, 0, 1}));
    // "vt" is written even when empty, and so is "vn" in the second mesh. The property list stays
    // fixed whatever the mesh holds.
    first.AddArray<Vector3>(u"vt");
    // "ul" counts the UV layers, and each layer then follows as its own "u<n>" array.
    first.AddValue(u"ul", std::uint32_t{1});
    first.AddUVLayer(0).Values = {{0, 0}, {1, 0}, {0, 1}};
    // "mi" is the number of influence slots per vertex. Here 2 slots times 3 vertices gives the
    // six entries of "wb" and "wv".
    first.AddValue(u"mi", std::uint32_t{2});
    // Slots are flattened vertex by vertex. Vertex 0 has bones 0, 0 with weights 1, 0, vertex 1
    // has bones 1, 2 with weights 0.5, 0.5, and so on.
    first.AddArray<std::uint32_t>(u"wb").Values = {0, 0, 1, 2, 2, 1};
    first.AddArray<float>(u"wv").Values = {1.0f, 0, 0.5f, 0.5f, 0.75f, 0.25f};
    first.AddArray<std::uint32_t>(u"f").Values = {0, 1, 2};
    // The mesh links to its material by the hash of the material's name. The material node below
    // carries the same value as its Hash.
    first.AddValue(u"m", Druvo::CastHasher::Compute(u"stone"));

    auto& second = model.AddNode<MeshNode>();
    second.AddArray<Vector3>(u"vp", std::vector<Vector3>{{0, 2, 0}, {1, 2, 0}, {2, 2, 0}, {3, 2, 0}});
    second.AddArray<Vector3>(u"vn");
    second.AddArray<Vector3>(u"vt");
    second.AddValue(u"ul", std::uint32_t{2});
    second.AddUVLayer(0).Values = {{0, 10}, {2, 12}, {4, 14}, {6, 16}};
    second.AddUVLayer(1).Values = {{1, 11}, {3, 13}, {5, 15}, {7, 17}};
    // An empty influence store still yields one slot per vertex and empty weight arrays.
    second.AddValue(u"mi", std::uint32_t{1});
    second.AddArray<std::uint32_t>(u"wb");
    second.AddArray<float>(u"wv");
    second.AddArray<std::uint32_t>(u"f").Values = {0, 1, 2, 2, 1, 3};
    second.AddValue(u"m", Druvo::CastHasher::Compute(u"m\u00E9tal"));

    // Material nodes come after all meshes, in model order. The non-ASCII name checks that hashing
    // and string output agree.
    for (const char16_t* name : {u"stone", u"m\u00E9tal"}) {
        auto& material = model.AddNode<MaterialNode>();
        material.AddString(u"n", name);
        material.Hash = Druvo::CastHasher::Compute(name);
        material.AddString(u"t", u"pbr");
    }

    // The whole file must match byte for byte, which fixes node order, property order and every
    // value type.
    EXPECT_EQ(written, WriteTree(*root));

    // A few fields checked on the bytes themselves.
    ASSERT_GE(written.size(), 20u);
    // The file opens with the "cast" tag, and the root node's identifier sits at offset 16.
    EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "cast");
    EXPECT_EQ(std::string(written.begin() + 16, written.begin() + 20), "root");
    const CastNodeRecord parsed = ParseCast(written);
    ASSERT_EQ(parsed.Children.size(), 2u);
    EXPECT_EQ(parsed.Children[0].Kind(), "meta");
    // PropertyNames joins the names in file order, so these checks also pin the ordering.
    EXPECT_EQ(parsed.Children[0].PropertyNames(), "up,s");
    EXPECT_EQ(parsed.Children[0].Property("up").String(), "z");
    const CastNodeRecord& modelRecord = parsed.Children[1];
    const auto bones = modelRecord.ChildrenOfKind("skel").at(0)->Children;
    EXPECT_EQ(bones[0].PropertyNames(), "n,lp,lr,wp,wr,p");
    EXPECT_EQ(bones[1].PropertyNames(), "n,lp,lr,p");
    EXPECT_EQ(bones[2].PropertyNames(), "n,lp,p");
    const auto meshes = modelRecord.ChildrenOfKind("mesh");
    EXPECT_EQ(meshes.at(0)->PropertyNames(), "vp,vn,vt,ul,u0,mi,wb,wv,f,m");
    EXPECT_EQ(meshes.at(1)->PropertyNames(), "vp,vn,vt,ul,u0,u1,mi,wb,wv,f,m");
    const auto materials = modelRecord.ChildrenOfKind("matl");
    // The linking hash survives serialisation: the first material's Hash equals the first mesh's
    // "m".
    EXPECT_EQ(materials.at(0)->Hash, meshes.at(0)->Property("m").Single<std::uint64_t>());
    // The name is stored as UTF-8, with é taking two bytes.
    EXPECT_EQ(materials.at(1)->Property("n").String(), "m\xC3\xA9tal");
}

// Parents are resolved by object identity. Bone b hangs under the second "a", so it gets index 2,
// not 0. Bone c is its own parent and gets 3. Bone d's parent shares bone 0's name but is not in
// the skeleton, so it gets 0xFFFFFFFF, the same as a root.
TEST(CastTranslator, FindsParentBonesByIdentityNotByName) {
    Model model(u"vek");
    model.Skeleton = std::make_unique<Skeletal::Skeleton>(u"skeleton");
    Skeletal::Skeleton& skeleton = *model.Skeleton;
    Skeletal::SkeletonBone outsider(u"a");  // same name as bone 0, not in the skeleton
    AddBone(skeleton, u"a");
    auto& b = AddBone(skeleton, u"b");
    auto& secondA = AddBone(skeleton, u"a");
    auto& selfParent = AddBone(skeleton, u"c");
    auto& childOfOutsider = AddBone(skeleton, u"d", &outsider);
    b.MoveTo(&secondA);
    selfParent.MoveTo(&selfParent);
    (void)childOfOutsider;

    const CastNodeRecord parsed = ParseCast(WriteScene(model));
    const auto& bones = parsed.Children.at(1).Children.at(0).Children;
    ASSERT_EQ(bones.size(), 5u);
    const std::uint32_t expected[] = {0xFFFFFFFF, 2, 0xFFFFFFFF, 3, 0xFFFFFFFF};
    for (std::size_t i = 0; i < bones.size(); ++i) {
        EXPECT_EQ(bones[i].Property("p").Single<std::uint32_t>(), expected[i]) << "bone " << i;
        // These bones have no transforms, so only the name and the parent are written.
        EXPECT_EQ(bones[i].PropertyNames(), "n,p") << "bone " << i;
    }
}

TEST(CastTranslator, WritesAnAnimationWithCurvesAndNotifications) {
    SkeletonAnimation animation(u"walk");
    animation.Framerate = 24;
    // TransformType 4 on the animation makes the rotation curve additive. The translation curve's
    // own type 3 overrides it to absolute.
    animation.TransformType = 4;
    SkeletonAnimationTrack& bone = animation.Tracks.emplace_back(u"Bone.01");
    bone.RotationCurve.emplace();
    bone.RotationCurve->KeyFrames = {{0, {0, 0, 0, 1}}, {300.7f, {0, 1, 0, 0}}};
    bone.TranslationCurve.emplace();
    bone.TranslationCurve->TransformType = 3;
    // Frame -2.5 is written as 0 and 300.7 as 300, matching the "kb" arrays below.
    bone.TranslationCurve->KeyFrames = {{-2.5f, {1, 2, 3}}, {300.7f, {4, 5, 6}}};
    bone.ScaleCurve.emplace();
    bone.ScaleCurve->KeyFrames = {{1, {1, 1, 1}}};
    // Curves without key frames, and scale curves, give no curve node.
    SkeletonAnimationTrack& quiet = animation.Tracks.emplace_back(u"quiet");
    quiet.RotationCurve.emplace();
    quiet.TranslationCurve.emplace();
    quiet.ScaleCurve.emplace();
    quiet.ScaleCurve->KeyFrames = {{5, {2, 2, 2}}};
    animation.Actions.emplace();
    animation.Actions->push_back({u"foot.step", {{3.0f, {}}, {400.2f, {}}}});
    animation.Actions->push_back({u"nothing", {}});

    auto root = ExpectedRoot();
    auto& anim = root->AddNode<AnimationNode>();
    // The frame rate is stored as a float, and "lo" is written as 0.
    anim.AddValue(u"fr", 24.0f);
    anim.AddValue(u"lo", std::uint8_t{0});
    // A rotation becomes one curve with "kp" set to "rq" and quaternion key values.
    auto& rotation = anim.AddNode<CurveNode>();
    rotation.AddString(u"m", u"additive");
    rotation.AddString(u"nn", u"Bone.01");
    rotation.AddString(u"kp", u"rq");
    rotation.AddArray<Vector4>(u"kv").Values = {{0, 0, 0, 1}, {0, 1, 0, 0}};
    rotation.AddArray<std::uint32_t>(u"kb").Values = {0, 300};
    // A translation becomes three scalar curves, one per axis, each taking that component of every
    // key. Keys {1,2,3} and {4,5,6} give tx = {1, 4}.
    const char16_t* axes[] = {u"tx", u"ty", u"tz"};
    const std::vector<float> components[] = {{1, 4}, {2, 5}, {3, 6}};
    for (int axis = 0; axis < 3; ++axis) {
        auto& curve = anim.AddNode<CurveNode>();
        curve.AddString(u"m", u"absolute");
        curve.AddString(u"nn", u"Bone.01");
        curve.AddString(u"kp", axes[axis]);
        curve.AddArray<float>(u"kv").Values = components[axis];
        curve.AddArray<std::uint32_t>(u"kb").Values = {0, 300};
    }
    // Each action becomes a notification track of its frames in order. The second action has no
    // frames but still gets a track with an empty "kb".
    auto& step = anim.AddNode<NotificationTrackNode>();
    step.AddString(u"n", u"foot.step");
    step.AddArray<std::uint32_t>(u"kb").Values = {3, 400};
    auto& nothing = anim.AddNode<NotificationTrackNode>();
    nothing.AddString(u"n", u"nothing");
    nothing.AddArray<std::uint32_t>(u"kb");

    const Platform::Bytes written = WriteScene(animation);
    EXPECT_EQ(written, WriteTree(*root));

    // Rotation frames are 32-bit like the others: 300 stays 300.
    const CastNodeRecord parsed = ParseCast(written);
    // The first child of the animation node is the rotation curve, so its "kb" type is checked
    // directly.
    const CastValueProperty& rotationFrames = parsed.Children.at(1).Children.at(0).Property("kb");
    EXPECT_EQ(rotationFrames.Type, CastType::Integer32);
    EXPECT_EQ(rotationFrames.Values<std::uint32_t>(), (std::vector<std::uint32_t>{0, 300}));
}

// All eleven cases fit this order: a curve mode of 3 gives absolute; otherwise a 4 on either side
// gives additive; otherwise animation mode 3 with curve mode 0 gives absolute; anything else gives
// relative. All three axis curves of one translation must share the result.
TEST(CastTranslator, ChoosesCurveModes) {
    const struct {
        std::int32_t animationMode, curveMode;
        const char* expected;
    } cases[] = {
        {4, 1, "additive"}, {4, 0, "additive"}, {0, 3, "absolute"}, {4, 3, "absolute"},  {3, 0, "absolute"},
        {0, 4, "additive"}, {0, 0, "relative"}, {1, 1, "relative"}, {2, 2, "relative"},  {5, 0, "relative"},
        {3, 2, "relative"},
    };
    for (const auto& c : cases) {
        SkeletonAnimation animation(u"a");
        animation.TransformType = c.animationMode;
        SkeletonAnimationTrack& track = animation.Tracks.emplace_back(u"t");
        track.TranslationCurve.emplace();
        track.TranslationCurve->TransformType = c.curveMode;
        track.TranslationCurve->KeyFrames = {{0, {}}};
        const CastNodeRecord parsed = ParseCast(WriteScene(animation));
        const auto curves = parsed.Children.at(1).ChildrenOfKind("curv");
        ASSERT_EQ(curves.size(), 3u);
        for (const CastNodeRecord* curve : curves)
            EXPECT_EQ(curve->Property("m").String(), c.expected) << c.animationMode << "/" << c.curveMode;
    }
}

// A skeleton or a material alone yields only the root and metadata.
TEST(CastTranslator, WritesOnlyMetadataForScenesWithoutModelOrAnimation) {
    Skeletal::Skeleton skeleton(u"lonely");
    AddBone(skeleton, u"bone");
    Material material(u"m");
    for (Graphics3DObject* object : {static_cast<Graphics3DObject*>(&skeleton), static_cast<Graphics3DObject*>(&material)})
        EXPECT_EQ(WriteScene(*object), WriteTree(*ExpectedRoot()));
}

// The output follows scene.Objects, not the object given to the constructor. Animations and models
// are written in list order, so the repeated animation appears twice. The stray material is
// dropped.
TEST(CastTranslator, MapsEveryRootInOrderSkippingOthers) {
    ModelFixture fixture;
    SkeletonAnimation animation(u"walk");
    Material stray(u"stray");
    Graphics3DScene scene(fixture.model);
    scene.Objects = {&animation, &stray, &fixture.model, &animation};
    Platform::MemoryStream stream;
    // An empty file name is accepted; only the stream is written to.
    Cast::CastTranslator().Write(stream, "", scene);
    const CastNodeRecord parsed = ParseCast(stream.Data());
    std::string kinds;
    for (const auto& child : parsed.Children) kinds += child.Kind() + ",";
    EXPECT_EQ(kinds, "meta,anim,modl,anim,");
}

// Three UV values per vertex are split into three layers, with vertex v and layer l read from
// index v*3+l, so u1 = {1, 4}. Three influence slots per vertex are written out in full, with
// unfilled slots as bone 0 and weight 0.
TEST(CastTranslator, SplitsUVLayersAndKeepsUnfilledInfluenceSlots) {
    Model model(u"vek");
    AddMaterial(model, u"m");
    Mesh& mesh = AddMesh(model);
    mesh.Materials.push_back(model.Materials[0].get());
    for (int i = 0; i < 2; ++i) mesh.Positions.Add({});
    mesh.UVLayers = MeshAttributeCollection<Vector2>(0, 3);
    for (int i = 0; i < 6; ++i) mesh.UVLayers.Add({float(i), 0});
    mesh.Influences = MeshAttributeCollection<BoneInfluence>(0, 3);
    // Bone 7 lands in vertex 1's first slot, which is index 3 of the flattened arrays.
    mesh.Influences.Add({7, 0.5f}, 1);  // vertex 0 left unfilled, vertex 1 one of three slots

    const CastNodeRecord parsed = ParseCast(WriteScene(model));
    const CastNodeRecord& meshRecord = *parsed.Children.at(1).ChildrenOfKind("mesh").at(0);
    EXPECT_EQ(meshRecord.Property("ul").Single<std::uint32_t>(), 3u);
    EXPECT_EQ(meshRecord.Property("u0").Values<Vector2>(), (std::vector<Vector2>{{0, 0}, {3, 0}}));
    EXPECT_EQ(meshRecord.Property("u1").Values<Vector2>(), (std::vector<Vector2>{{1, 0}, {4, 0}}));
    EXPECT_EQ(meshRecord.Property("u2").Values<Vector2>(), (std::vector<Vector2>{{2, 0}, {5, 0}}));
    EXPECT_EQ(meshRecord.Property("mi").Single<std::uint32_t>(), 3u);
    EXPECT_EQ(meshRecord.Property("wb").Values<std::uint32_t>(), (std::vector<std::uint32_t>{0, 0, 0, 7, 0, 0}));
    EXPECT_EQ(meshRecord.Property("wv").Values<float>(), (std::vector<float>{0, 0, 0, 0.5f, 0, 0}));
    // A new store: one empty layer, one influence slot, no values.
    Model bare(u"vek");
    AddMaterial(bare, u"m");
    AddMesh(bare).Materials.push_back(bare.Materials[0].get());
    const CastNodeRecord bareParsed = ParseCast(WriteScene(bare));
    const CastNodeRecord& bareMesh = *bareParsed.Children.at(1).ChildrenOfKind("mesh").at(0);
    EXPECT_EQ(bareMesh.PropertyNames(), "vp,vn,vt,ul,u0,mi,wb,wv,f,m");
    EXPECT_EQ(bareMesh.Property("ul").Single<std::uint32_t>(), 1u);
    EXPECT_EQ(bareMesh.Property("u0").ValueCount, 0u);
    EXPECT_EQ(bareMesh.Property("mi").Single<std::uint32_t>(), 1u);
}

// Frames are truncated toward zero. Negatives and NaN become 0, and values above the 32-bit range
// clamp to 0xFFFFFFFF. Each case checks all five "kb" owners: the rotation curve, the three
// translation curves and the notification track.
TEST(CastTranslator, ConvertsFramesToUnsigned32Bits) {
    const struct {
        float frame;
        std::uint32_t expected;
    } cases[] = {{300.7f, 300}, {-2.5f, 0}, {0.9f, 0}, {5e9f, 0xFFFFFFFF}, {std::nanf(""), 0}, {256.0f, 256}};
    for (const auto& c : cases) {
        SkeletonAnimation animation(u"a");
        SkeletonAnimationTrack& track = animation.Tracks.emplace_back(u"t");
        track.RotationCurve.emplace();
        track.RotationCurve->KeyFrames = {{c.frame, {}}};
        track.TranslationCurve.emplace();
        track.TranslationCurve->KeyFrames = {{c.frame, {}}};
        animation.Actions.emplace();
        animation.Actions->push_back({u"n", {{c.frame, {}}}});
        const CastNodeRecord parsed = ParseCast(WriteScene(animation));
        const auto& children = parsed.Children.at(1).Children;
        ASSERT_EQ(children.size(), 5u);
        for (const CastNodeRecord& child : children)
            EXPECT_EQ(child.Property("kb").Single<std::uint32_t>(), c.expected) << c.frame << " " << child.Kind();
    }
}

TEST(CastTranslator, RejectsMeshWithoutFirstMaterialWritingNothing) {
    // A missing first material, absent or null, has no name to link by.
    const std::pair<const char*, std::function<void(std::vector<Material*>&)>> cases[] = {
        {"no material", [](std::vector<Material*>& materials) { materials.clear(); }},
        {"null first material", [](std::vector<Material*>& materials) { materials[0] = nullptr; }},
    };
    // The model with a broken mesh must throw ArgumentOutOfRangeException with the collection
    // index message, for both an empty list and a null first entry.
    for (const auto& [name, change] : cases) {
        ModelFixture fixture;
        change(fixture.model.Meshes[1]->Materials);
        Platform::MemoryStream stream;
        try {
            Cast::CastTranslator().Write(stream, "", Graphics3DScene(fixture.model));
            ADD_FAILURE() << name;
        } catch (const Platform::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.Message(),
                      "Index was out of range. Must be non-negative and less than the size of the collection. "
                      "(Parameter 'index')")
                << name;
        }
        // Nothing reaches the stream, so the whole check happens before any byte is written. The
        // stream is also left open after the exception.
        EXPECT_EQ(stream.Length(), 0) << name;
        EXPECT_TRUE(stream.IsOpen()) << name;
    }
}

// Only Materials[0] is read for the link, so nulling the second material changes no byte.
TEST(CastTranslator, LinksOnlyTheFirstMaterialSoLaterOnesMayBeNull) {
    ModelFixture fixture;
    const Platform::Bytes expected = WriteScene(fixture.model);
    fixture.model.Meshes[1]->Materials[1] = nullptr;
    EXPECT_EQ(WriteScene(fixture.model), expected);
}

// An action with no name throws ArgumentNullException for parameter 's', and the stream stays
// empty.
TEST(CastTranslator, RejectsActionWithoutNameWritingNothing) {
    SkeletonAnimation animation(u"a");
    animation.Actions.emplace();
    animation.Actions->push_back({std::nullopt, {{1.0f, {}}}});
    Platform::MemoryStream stream;
    try {
        Cast::CastTranslator().Write(stream, "", Graphics3DScene(animation));
        FAIL();
    } catch (const Platform::ArgumentNullException& e) {
        EXPECT_EQ(e.Message(), "Value cannot be null. (Parameter 's')");
    }
    EXPECT_EQ(stream.Length(), 0);
}

}  // namespace
