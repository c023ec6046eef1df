// Text forms of the node classes and the mesh's UV layer helper.
#include "cast/nodes.h"

#include "platform/text.h"

namespace Druvo::Nodes {

// Each ToString builds an owned std::u16string from the looked-up value, so the returned text
// stays valid after the node's properties change.
std::u16string ModelNode::ToString() const { return std::u16string(GetStringValue(u"n", u"")); }
std::u16string MeshNode::ToString() const { return std::u16string(GetStringValue(u"n", u"")); }
std::u16string BoneNode::ToString() const { return std::u16string(GetStringValue(u"n", u"")); }
std::u16string CurveNode::ToString() const { return std::u16string(GetStringValue(u"nn")); }
std::u16string NotificationTrackNode::ToString() const { return std::u16string(GetStringValue(u"n")); }
std::u16string MaterialNode::ToString() const { return std::u16string(GetStringValue(u"n")); }

CastArrayProperty<Ostrel::Vector2>& MeshNode::AddUVLayer(std::int32_t layer) {
    // AddUVLayer and BorrowUVLayer build the key the same way, so layer 3 is "u3" whether its data
    // is owned or borrowed; only the property kind differs.
    return AddArray<Ostrel::Vector2>(u"u" + Platform::Text::ToText(layer));
}

CastBorrowedArrayProperty<Ostrel::Vector2>& MeshNode::BorrowUVLayer(std::int32_t layer, const std::byte* data,
                                                                    std::size_t count, std::size_t stride) {
    // data, count and stride pass through unchanged, and BorrowArray alone decides how they are
    // read.
    return BorrowArray<Ostrel::Vector2>(u"u" + Platform::Text::ToText(layer), data, count, stride);
}

}  // namespace Druvo::Nodes
