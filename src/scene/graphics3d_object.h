// Base of every scene object: a name, a parent, a set of children and two
// transforms. Objects have identity; the tree links are raw back-pointers.
#pragma once

#include "scene/transform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::Graphics3D {

class Graphics3DObject;

// The children of one object: a set by identity that yields its members in the
// order they were added, a removed member's place going to the next one added.
// Membership is O(1) because each object remembers its place in its parent's set.
class Graphics3DObjectSet {
public:
    class Iterator {
    public:
        using value_type = Graphics3DObject*;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Graphics3DObject* operator*() const { return *cursor_; }
        Iterator& operator++() {
            ++cursor_;
            SkipHoles();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.cursor_ == b.cursor_; }

    private:
        friend class Graphics3DObjectSet;
        Iterator(Graphics3DObject* const* cursor, Graphics3DObject* const* end) : cursor_(cursor), end_(end) {
            SkipHoles();
        }
        void SkipHoles() {
            while (cursor_ != end_ && *cursor_ == nullptr) ++cursor_;
        }
        Graphics3DObject* const* cursor_ = nullptr;
        Graphics3DObject* const* end_ = nullptr;
    };

    std::size_t size() const { return slots_.size() - free_.size(); }
    bool empty() const { return size() == 0; }
    bool Contains(const Graphics3DObject* object) const;
    Iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
    Iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }

private:
    friend class Graphics3DObject;
    // Adds an object that is in no set; returns its place.
    std::size_t Add(Graphics3DObject* object);
    void Remove(std::size_t place);

    std::vector<Graphics3DObject*> slots_;  // nullptr marks a freed place
    std::vector<std::size_t> free_;         // freed places, most recent last
};

class Graphics3DObject {
public:
    explicit Graphics3DObject(std::u16string name);
    // Abstract: only subclasses are created. Destroying an object unlinks it
    // from its parent and leaves its children without parent, so a tree can be
    // torn down in any order.
    virtual ~Graphics3DObject() = 0;

    Graphics3DObject(const Graphics3DObject&) = delete;
    Graphics3DObject& operator=(const Graphics3DObject&) = delete;

    // Writable: the skeleton reader renames bones after creating them.
    std::u16string Name;
    // A bone's rest pose lives here.
    Transform RestTransform;
    Transform PoseTransform;

    Graphics3DObject* Parent() const { return parent_; }
    const Graphics3DObjectSet& Children() const { return children_; }

    // Re-parents this object (nullptr detaches it). Moving to the current parent
    // changes nothing; any other move clears the world position and rotation of
    // both transforms and keeps the local values. A move that closes a cycle is
    // not refused: file readers that take parents from data check their own
    // tables (IsAncestorOf, Skeleton::HasParentCycle).
    void MoveTo(Graphics3DObject* newParent);

    // True when this object is on other's parent chain (other itself excluded).
    // Terminates on cyclic chains; O(length of the chain), no allocation.
    bool IsAncestorOf(const Graphics3DObject& other) const;

private:
    Graphics3DObject* parent_ = nullptr;
    std::size_t placeInParent_ = 0;
    Graphics3DObjectSet children_;

    friend class Graphics3DObjectSet;
};

}  // namespace Ostrel::Graphics3D
