// Scene object links: re-parenting and the children set.
#include "scene/graphics3d_object.h"

#include <initializer_list>
#include <optional>
#include <utility>

namespace Ostrel::Graphics3D {

bool Graphics3DObjectSet::Contains(const Graphics3DObject* object) const {
    if (object == nullptr) return false;
    const std::size_t place = object->placeInParent_;
    return place < slots_.size() && slots_[place] == object;
}

std::size_t Graphics3DObjectSet::Add(Graphics3DObject* object) {
    if (!free_.empty()) {
        const std::size_t place = free_.back();
        free_.pop_back();
        slots_[place] = object;
        return place;
    }
    slots_.push_back(object);
    return slots_.size() - 1;
}

void Graphics3DObjectSet::Remove(std::size_t place) {
    slots_[place] = nullptr;
    free_.push_back(place);
}

Graphics3DObject::Graphics3DObject(std::u16string name) : Name(std::move(name)) {}

Graphics3DObject::~Graphics3DObject() {
    if (parent_ != nullptr) parent_->children_.Remove(placeInParent_);
    for (Graphics3DObject* child : children_) child->parent_ = nullptr;
}

void Graphics3DObject::MoveTo(Graphics3DObject* newParent) {
    if (newParent == parent_) return;
    if (parent_ != nullptr) parent_->children_.Remove(placeInParent_);
    parent_ = newParent;
    // An object is only ever in its parent's set, so it is never there already.
    if (newParent != nullptr) placeInParent_ = newParent->children_.Add(this);
    for (Transform* transform : {&RestTransform, &PoseTransform}) {
        transform->WorldPosition.reset();
        transform->WorldRotation.reset();
    }
}

bool Graphics3DObject::IsAncestorOf(const Graphics3DObject& other) const {
    // Brent's cycle finding: the walk stops on the first repeat of a chain
    // that loops without passing through this object.
    const Graphics3DObject* marker = &other;
    const Graphics3DObject* cursor = other.parent_;
    std::size_t power = 1, steps = 1;
    while (cursor != nullptr) {
        if (cursor == this) return true;
        if (cursor == marker) return false;
        if (steps == power) {
            marker = cursor;
            power *= 2;
            steps = 0;
        }
        cursor = cursor->parent_;
        ++steps;
    }
    return false;
}

}  // namespace Ostrel::Graphics3D
