// Cast export: maps the scene's models and skeletal animations onto a Cast node
// tree. Property order within a node is the order in the file, so each node's
// properties are stored in exactly the sequence below.
#include "export/cast/cast_translator.h"

#include "cast/cast_hasher.h"
#include "cast/cast_writer.h"
#include "cast/nodes.h"
#include "numerics/conversions.h"
#include "platform/errors.h"
#include "platform/program_name.h"
#include "scene/scene.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace Ostrel::Graphics3D::Cast {
namespace {

using Druvo::CastArrayProperty;
using Druvo::CastNode;
using Skeletal::Skeleton;
using Skeletal::SkeletonAnimation;
using Skeletal::SkeletonAnimationTrack;

constexpr std::uint32_t NoParent = 0xFFFFFFFF;

Vector4 ToVector4(const Quaternion& q) { return {q.X, q.Y, q.Z, q.W}; }

void AddSkeleton(Druvo::Nodes::ModelNode& modelNode, const Skeleton& skeleton) {
    auto& skeletonNode = modelNode.AddNode<Druvo::Nodes::SkeletonNode>();

    // A parent is found by identity, so bones sharing a name keep their own
    // parents. The first position wins should a bone stand in the list twice.
    std::unordered_map<const Graphics3DObject*, std::uint32_t> indexOf;
    indexOf.reserve(skeleton.Bones.size());
    for (std::size_t i = 0; i < skeleton.Bones.size(); ++i)
        indexOf.emplace(skeleton.Bones[i].get(), static_cast<std::uint32_t>(i));

    for (const auto& bone : skeleton.Bones) {
        auto& boneNode = skeletonNode.AddNode<Druvo::Nodes::BoneNode>();
        boneNode.AddString(u"n", bone->Name);
        const Transform& rest = bone->RestTransform;
        if (rest.LocalPosition) boneNode.AddValue(u"lp", *rest.LocalPosition);
        if (rest.LocalRotation) boneNode.AddValue(u"lr", ToVector4(*rest.LocalRotation));
        if (rest.WorldPosition) boneNode.AddValue(u"wp", *rest.WorldPosition);
        if (rest.WorldRotation) boneNode.AddValue(u"wr", ToVector4(*rest.WorldRotation));
        std::uint32_t parent = NoParent;
        if (bone->Parent() != nullptr) {
            const auto found = indexOf.find(bone->Parent());
            if (found != indexOf.end()) parent = found->second;
        }
        boneNode.AddValue(u"p", parent);
    }
}

void AddMesh(Druvo::Nodes::ModelNode& modelNode, const Mesh& mesh) {
    auto& meshNode = modelNode.AddNode<Druvo::Nodes::MeshNode>();

    // The tree borrows the stores' arrays: the scene outlives the write, and
    // copying every vertex into the tree first would double the bytes moved.
    // Only a store's first Count elements are meaningful.
    meshNode.BorrowArray<Vector3>(u"vp", mesh.Positions.Values());
    meshNode.BorrowArray<Vector3>(u"vn", mesh.Normals.Values());
    meshNode.BorrowArray<Vector3>(u"vt", mesh.Tangents.Values());

    // Layer l of vertex v sits at v x Dimension + l: one property per layer,
    // each a column of the store.
    const auto& uvs = mesh.UVLayers;
    const std::int32_t layers = uvs.Dimension();
    const std::span<const Vector2> uvElements = uvs.Values();
    meshNode.AddValue(u"ul", static_cast<std::uint32_t>(layers));
    const auto uvVertices = static_cast<std::size_t>(std::max(uvs.VertexCount(), 0));
    for (std::int32_t layer = 0; layer < layers; ++layer) {
        const std::byte* first =
            uvVertices == 0 ? nullptr : std::as_bytes(uvElements.subspan(static_cast<std::size_t>(layer))).data();
        meshNode.BorrowUVLayer(layer, first, uvVertices, static_cast<std::size_t>(layers) * sizeof(Vector2));
    }

    // Influences are (bone, weight) pairs: "wb" and "wv" each take one field
    // of every pair. A bone index goes out as the same 32 bits, unsigned.
    const auto& influences = mesh.Influences;
    meshNode.AddValue(u"mi", static_cast<std::uint32_t>(influences.Dimension()));
    const std::span<const std::byte> slots = std::as_bytes(influences.Values());
    const std::size_t slotCount = slots.size() / sizeof(BoneInfluence);
    // No offset may be added to the null data of an empty store.
    meshNode.BorrowArray<std::uint32_t>(u"wb", slotCount == 0 ? nullptr : slots.data() + offsetof(BoneInfluence, Bone),
                                        slotCount, sizeof(BoneInfluence));
    meshNode.BorrowArray<float>(u"wv", slotCount == 0 ? nullptr : slots.data() + offsetof(BoneInfluence, Weight),
                                slotCount, sizeof(BoneInfluence));

    // A face is its three corner indices back to back: exactly the "f" layout.
    static_assert(sizeof(Face) == 3 * sizeof(std::uint32_t) && offsetof(Face, A) == 0 &&
                  offsetof(Face, B) == sizeof(std::uint32_t) && offsetof(Face, C) == 2 * sizeof(std::uint32_t));
    const std::span<const std::byte> faces = std::as_bytes(mesh.Faces.Values());
    meshNode.BorrowArray<std::uint32_t>(u"f", faces.data(), faces.size() / sizeof(std::uint32_t),
                                        sizeof(std::uint32_t));

    // The link to the material node is the hash of the first material's name;
    // a null first material has no name and fails as a missing one does.
    if (mesh.Materials.empty() || mesh.Materials.front() == nullptr) {
        throw Platform::ArgumentOutOfRangeException::ListIndex();
    }
    meshNode.AddValue(u"m", Druvo::CastHasher::Compute(mesh.Materials.front()->Name));
}

void AddModel(CastNode& root, const Model& model) {
    auto& modelNode = root.AddNode<Druvo::Nodes::ModelNode>();
    if (model.Skeleton) AddSkeleton(modelNode, *model.Skeleton);
    for (const auto& mesh : model.Meshes) AddMesh(modelNode, *mesh);
    for (const auto& material : model.Materials) {
        auto& materialNode = modelNode.AddNode<Druvo::Nodes::MaterialNode>();
        materialNode.AddString(u"n", material->Name);
        materialNode.Hash = Druvo::CastHasher::Compute(material->Name);
        materialNode.AddString(u"t", u"pbr");
    }
}

// A curve's own mode, where 0 and 1 defer to the animation's.
std::u16string CurveMode(std::int32_t curveMode, std::int32_t animationMode) {
    const std::int32_t mode = (curveMode == 0 || curveMode == 1) ? animationMode : curveMode;
    if (mode == AnimationTransformAbsolute) return u"absolute";
    if (mode == AnimationTransformAdditive) return u"additive";
    return u"relative";
}

void AddRotationCurve(Druvo::Nodes::AnimationNode& animationNode, const SkeletonAnimationTrack& track,
                      std::int32_t animationMode) {
    const AnimationCurve<Quaternion>& curve = *track.RotationCurve;
    auto& curveNode = animationNode.AddNode<Druvo::Nodes::CurveNode>();
    curveNode.AddString(u"m", CurveMode(curve.TransformType, animationMode));
    curveNode.AddString(u"nn", track.Name);
    curveNode.AddString(u"kp", u"rq");
    auto& values = curveNode.AddArray<Vector4>(u"kv").Values;
    // 32-bit frames like every other key list: 8 bits would wrap at frame 256.
    auto& frames = curveNode.AddArray<std::uint32_t>(u"kb").Values;
    values.reserve(curve.KeyFrames.size());
    frames.reserve(curve.KeyFrames.size());
    for (const auto& key : curve.KeyFrames) {
        values.push_back(ToVector4(key.Value));
        frames.push_back(Numerics::ToUInt32Saturating(key.Frame));
    }
}

void AddTranslationCurves(Druvo::Nodes::AnimationNode& animationNode, const SkeletonAnimationTrack& track,
                          std::int32_t animationMode) {
    const AnimationCurve<Vector3>& curve = *track.TranslationCurve;
    const std::array<Druvo::Nodes::CurveNode*, 3> axes = {&animationNode.AddNode<Druvo::Nodes::CurveNode>(),
                                                          &animationNode.AddNode<Druvo::Nodes::CurveNode>(),
                                                          &animationNode.AddNode<Druvo::Nodes::CurveNode>()};
    static constexpr std::array<const char16_t*, 3> names = {u"tx", u"ty", u"tz"};
    const std::u16string mode = CurveMode(curve.TransformType, animationMode);
    std::array<std::vector<float>*, 3> values{};
    std::array<std::vector<std::uint32_t>*, 3> frames{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        Druvo::Nodes::CurveNode& node = *axes[axis];
        node.AddString(u"m", mode);
        node.AddString(u"nn", track.Name);
        node.AddString(u"kp", names[axis]);
        values[axis] = &node.AddArray<float>(u"kv").Values;
        frames[axis] = &node.AddArray<std::uint32_t>(u"kb").Values;
        values[axis]->reserve(curve.KeyFrames.size());
        frames[axis]->reserve(curve.KeyFrames.size());
    }
    for (const auto& key : curve.KeyFrames) {
        values[0]->push_back(key.Value.X);
        values[1]->push_back(key.Value.Y);
        values[2]->push_back(key.Value.Z);
        const std::uint32_t frame = Numerics::ToUInt32Saturating(key.Frame);
        for (auto* list : frames) list->push_back(frame);
    }
}

void AddAnimation(CastNode& root, const SkeletonAnimation& animation) {
    auto& animationNode = root.AddNode<Druvo::Nodes::AnimationNode>();
    animationNode.AddValue(u"fr", animation.Framerate);
    animationNode.AddValue(u"lo", std::uint8_t{0});

    for (const SkeletonAnimationTrack& track : animation.Tracks) {
        if (track.RotationCurve && !track.RotationCurve->KeyFrames.empty())
            AddRotationCurve(animationNode, track, animation.TransformType);
        if (track.TranslationCurve && !track.TranslationCurve->KeyFrames.empty())
            AddTranslationCurves(animationNode, track, animation.TransformType);
    }

    if (!animation.Actions) return;
    for (const AnimationAction& action : *animation.Actions) {
        auto& trackNode = animationNode.AddNode<Druvo::Nodes::NotificationTrackNode>();
        std::vector<std::uint32_t> frames;
        frames.reserve(action.KeyFrames.size());
        for (const auto& key : action.KeyFrames) frames.push_back(Numerics::ToUInt32Saturating(key.Frame));
        // An absent name cannot be encoded; refuse it as the text encoders do.
        if (!action.Name) throw Platform::ArgumentNullException("s");
        trackNode.AddString(u"n", *action.Name);
        trackNode.Properties.Set(u"kb", std::make_unique<CastArrayProperty<std::uint32_t>>(std::move(frames)));
    }
}

}  // namespace

void CastTranslator::Write(Platform::Stream& stream, const std::string&, const Graphics3DScene& scene) {
    CastNode root(Druvo::CastNodeIdentifier::Root);
    auto& metadata = root.AddNode<Druvo::Nodes::MetadataNode>();
    metadata.AddString(u"up", u"z");
    // The running program's name does not change: asked once, not per file.
    static const std::u16string program = Platform::ProgramName().value_or(std::u16string());
    metadata.AddString(u"s", program);

    // Only roots of exactly these classes are mapped; their children are not visited.
    for (const Graphics3DObject* object : scene.Objects) {
        if (object == nullptr) continue;
        if (typeid(*object) == typeid(Model))
            AddModel(root, static_cast<const Model&>(*object));
        else if (typeid(*object) == typeid(SkeletonAnimation))
            AddAnimation(root, static_cast<const SkeletonAnimation&>(*object));
    }

    Druvo::CastWriter::Save(stream, root);
}

}  // namespace Ostrel::Graphics3D::Cast
