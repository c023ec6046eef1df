// Tree structure, string lookups and sizes of Cast nodes.
#include "cast/cast_node.h"

#include "cast/node_size.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <algorithm>

namespace Druvo {

// Walks parent links from node up to the root and is true when this node is met on the way, that
// is, when node is this node or one of its descendants.
bool CastNode::IsSelfOrAncestorOf(const CastNode& node) const noexcept {
    for (const CastNode* at = &node; at; at = at->parent_) {
        if (at == this) return true;
    }
    return false;
}

void CastNode::Attach(std::unique_ptr<CastNode> child) {
    // A node owned through a unique_ptr cannot already sit in a tree; a cycle
    // would leave the subtree owning itself.
    if (child->parent_ || child->IsSelfOrAncestorOf(*this)) throw Platform::InvalidOperationException();
    child->parent_ = this;
    children_.push_back(std::move(child));
}

// parent_ is set only by Attach, together with the push into the parent's children, and it is
// cleared here after the erase. The search therefore finds this node.
std::unique_ptr<CastNode> CastNode::Detach() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    const auto at = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    // The node is moved out before erase; erasing the slot while it still owned the node would
    // destroy it.
    std::unique_ptr<CastNode> self = std::move(*at);
    siblings.erase(at);
    parent_ = nullptr;
    return self;
}

// Both checks run before Detach, so a refused call leaves the tree as it was. If only Attach
// checked, the node would already be out of the tree, and the dropped pointer would destroy it.
void CastNode::SetParent(CastNode& parent) {
    if (!parent_ || IsSelfOrAncestorOf(parent)) throw Platform::InvalidOperationException();
    parent.Attach(Detach());
}

std::u16string_view CastNode::GetStringValue(std::u16string_view name) const {
    const CastProperty* property = Properties.Find(name);
    if (!property) {
        std::string message = "Failed to find property: ";
        message += Platform::Text::ToUtf8(name);
        message += " in node of type: ";
        message += TypeName();
        throw Platform::KeyNotFoundException(std::move(message));
    }
    // The cast tells text apart from arrays; every other property kind ends up in this error.
    const auto* text = dynamic_cast<const CastStringProperty*>(property);
    if (!text) {
        std::string message = "Invalid property type: ";
        message += Platform::Text::ToUtf8(property->ToString());
        message += " for key: ";
        message += Platform::Text::ToUtf8(name);
        message += " in node of type: ";
        message += TypeName();
        throw Platform::InvalidCastException(std::move(message));
    }
    return text->Value;
}

std::u16string_view CastNode::GetStringValue(std::u16string_view name, std::u16string_view defaultValue) const {
    // A missing name gives null from Find, which stays null through the cast, so missing and
    // non-text both yield defaultValue.
    const auto* text = dynamic_cast<const CastStringProperty*>(Properties.Find(name));
    return text ? std::u16string_view(text->Value) : defaultValue;
}

// The writer passes a list that collects each node's size; here the list is null because only the
// total is wanted.
std::int32_t CastNode::DataSize() const { return Detail::MeasureNode(*this, nullptr); }

std::u16string CastNode::ToString() const {
    // Each byte widens to one UTF-16 unit, which leaves ASCII names such as "Druvo.CastNode"
    // unchanged.
    const std::string_view name = TypeName();
    return std::u16string(name.begin(), name.end());
}

}  // namespace Druvo
