// A node of a Cast tree: its kind, hash, named properties and owned children.
// A node owns its children; Parent() is a back reference.
#pragma once

#include "cast/cast_identifiers.h"
#include "cast/cast_property.h"
#include "cast/cast_property_map.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Druvo {

class CastNode {
public:
    explicit CastNode(CastNodeIdentifier identifier) : identifier_(identifier) {}
    CastNode(const CastNode&) = delete;
    CastNode& operator=(const CastNode&) = delete;
    virtual ~CastNode() = default;

    CastNodeIdentifier Identifier() const noexcept { return identifier_; }

    std::uint64_t Hash = 0;
    CastPropertyMap Properties;

    const std::vector<std::unique_ptr<CastNode>>& Children() const noexcept { return children_; }
    CastNode* Parent() const noexcept { return parent_; }

    // Moves this node, which must belong to a tree (have a parent), to the end
    // of parent's children; setting the current parent again moves it to the
    // end. A node without parent is owned by its caller: attach it with
    // AddChild. Refused with InvalidOperationException, before anything
    // changes, for a node without parent and when parent is this node or one
    // of its descendants.
    void SetParent(CastNode& parent);
    // Takes this node out of its parent's children and hands it to the caller;
    // null when the node has no parent (its caller already owns it).
    std::unique_ptr<CastNode> Detach();
    // Appends a node without parent as the last child. Refused with
    // InvalidOperationException when this node lies in child's subtree.
    template <std::derived_from<CastNode> T>
    T& AddChild(std::unique_ptr<T> child) {
        if (!child) throw Platform::ArgumentNullException("child");
        T& attached = *child;
        Attach(std::unique_ptr<CastNode>(std::move(child)));
        return attached;
    }

    // A new node of kind T as the last child.
    template <std::derived_from<CastNode> T>
        requires std::default_initializable<T>
    T& AddNode() {
        return AddChild(std::make_unique<T>());
    }

    CastStringProperty& AddString(std::u16string name, std::u16string value) {
        return Properties.Set(std::move(name), std::make_unique<CastStringProperty>(std::move(value)));
    }
    // An array holding exactly value.
    template <CastElement T>
    CastArrayProperty<T>& AddValue(std::u16string name, const T& value) {
        return Properties.Set(std::move(name), std::make_unique<CastArrayProperty<T>>(value));
    }
    template <CastElement T>
    CastArrayProperty<T>& AddArray(std::u16string name) {
        return Properties.Set(std::move(name), std::make_unique<CastArrayProperty<T>>());
    }
    // Empty, with room for capacity elements; negative capacity is refused.
    template <CastElement T>
    CastArrayProperty<T>& AddArray(std::u16string name, std::int32_t capacity) {
        return Properties.Set(std::move(name), std::make_unique<CastArrayProperty<T>>(Reserve{capacity}));
    }
    // A copy of values as they are now (a std::span, a vector, any range of T).
    template <CastElement T, std::ranges::input_range R>
        requires std::convertible_to<std::ranges::range_reference_t<R>, T>
    CastArrayProperty<T>& AddArray(std::u16string name, R&& values) {
        return Properties.Set(std::move(name), std::make_unique<CastArrayProperty<T>>(std::forward<R>(values)));
    }

    // Values read in place when the tree is written, from memory that must
    // outlive the node: a span of T, or count elements stride bytes apart.
    template <CastElement T>
    CastBorrowedArrayProperty<T>& BorrowArray(std::u16string name, std::span<const T> values) {
        return Properties.Set(std::move(name), std::make_unique<CastBorrowedArrayProperty<T>>(values));
    }
    template <CastElement T>
    CastBorrowedArrayProperty<T>& BorrowArray(std::u16string name, const std::byte* data, std::size_t count,
                                              std::size_t stride) {
        return Properties.Set(std::move(name), std::make_unique<CastBorrowedArrayProperty<T>>(data, count, stride));
    }

    // The text stored under name. KeyNotFoundException when name is absent,
    // InvalidCastException when it holds an array. The view lives as long as
    // the property.
    std::u16string_view GetStringValue(std::u16string_view name) const;
    // The text stored under name, or defaultValue when there is none; never
    // fails. The result may be defaultValue itself: keep that alive while
    // the result is used.
    std::u16string_view GetStringValue(std::u16string_view name, std::u16string_view defaultValue) const;

    // Bytes the writer writes for this node, its properties and all its
    // descendants, computed afresh. A tree too large for the 32-bit size field
    // fails with OverflowException instead of reporting a wrapped size.
    std::int32_t DataSize() const;

    // Qualified class name: "Druvo.CastNode", "Druvo.Nodes.SkeletonNode", ...
    virtual std::string_view TypeName() const noexcept { return "Druvo.CastNode"; }
    // Diagnostic text; a plain node gives its class name.
    virtual std::u16string ToString() const;

private:
    void Attach(std::unique_ptr<CastNode> child);
    bool IsSelfOrAncestorOf(const CastNode& node) const noexcept;

    CastNodeIdentifier identifier_;
    CastNode* parent_ = nullptr;
    std::vector<std::unique_ptr<CastNode>> children_;
};

}  // namespace Druvo
