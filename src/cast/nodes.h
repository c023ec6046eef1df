// The nine kinds of Cast node that have a class of their own. They add no data;
// each passes its kind to CastNode and names itself.
#pragma once

#include "cast/cast_node.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Druvo::Nodes {

class ModelNode final : public CastNode {
public:
    ModelNode() : CastNode(CastNodeIdentifier::Model) {}
    std::string_view TypeName() const noexcept override { return "Druvo.Nodes.ModelNode"; }
    // The name property "n", or empty text.
    std::u16string ToString() const override;
};

class MeshNode final : public CastNode {
public:
    MeshNode() : CastNode(CastNodeIdentifier::Mesh) {}
    std::string_view TypeName() const noexcept override { return "Druvo.Nodes.MeshNode"; }
    // The name property "n", or empty text.
    std::u16string ToString() const override;
    // An empty Vector2 array under "u" + layer in decimal ("u0", "u12").
    CastArrayProperty<Ostrel::Vector2>& AddUVLayer(std::int32_t layer);
    // The same layer read in place at write time: count Vector2 stride bytes apart.
    CastBorrowedArrayProperty<Ostrel::Vector2>& BorrowUVLayer(std::int32_t layer, const std::byte* data,
                                                              std::size_t count, std::size_t stride);
};

class SkeletonNode final : public CastNode {
public:
    SkeletonNode() : CastNode(CastNodeIdentifier::Skeleton) {}
    std::string_view TypeName() const noexcept override { return "Druvo.Nodes.SkeletonNode"; }
};

class BoneNode final : public CastNode {
public:
    BoneNode() : CastNode(CastNodeIdentifier::Bone) {}
    std::string_view TypeName() const noexcept override { return "Druvo.Nodes.BoneNode"; }
    // The name property "n", or empty text.
    std::u16string ToString() const override;
};

class AnimationNode final : public CastNode {
public:
    AnimationNode() : CastNode(CastNodeIdentifier::Animation) {}
    std::string_view TypeName() const noexcept override { return "Druvo.Nodes.AnimationNode"; }
};

class CurveNode final : public CastNode {
public:
    CurveNode() : CastNode(CastNodeIdentifier::Curve) {}
    std::string_view TypeName() const noexcept override { return "Druvo.Nodes.CurveNode"; }
    // The node name property "nn"; fails as GetStringValue does without it.
    std::u16string ToString() const override;
};

class NotificationTrackNode final : public CastNode {
public:
    NotificationTrackNode() : CastNode(CastNodeIdentifier::NotificationTrack) {}
    std::string_view TypeName() const noexcept override { return "Druvo.Nodes.NotificationTrackNode"; }
    // The name property "n"; fails as GetStringValue does without it.
    std::u16string ToString() const override;
};

class MaterialNode final : public CastNode {
public:
    MaterialNode() : CastNode(CastNodeIdentifier::Material) {}
    std::string_view TypeName() const noexcept override { return "Druvo.Nodes.MaterialNode"; }
    // The name property "n"; fails as GetStringValue does without it.
    std::u16string ToString() const override;
};

class MetadataNode final : public CastNode {
public:
    MetadataNode() : CastNode(CastNodeIdentifier::Metadata) {}
    std::string_view TypeName() const noexcept override { return "Druvo.Nodes.MetadataNode"; }
};

}  // namespace Druvo::Nodes
