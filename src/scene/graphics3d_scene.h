// The scene handed to a translator: its root objects, with lookups of the
// first root of an exact class and of the skeleton a model export uses.
#pragma once

#include "scene/graphics3d_object.h"

#include <typeinfo>
#include <vector>

namespace Ostrel::Graphics3D {

namespace Skeletal {
class Skeleton;
}

class Graphics3DScene {
public:
    // The root is referred to, not owned.
    explicit Graphics3DScene(Graphics3DObject& root) : Objects{&root} {}

    // Root objects in order; only these are searched, never their children.
    std::vector<Graphics3DObject*> Objects;

    // The first root whose run-time class is exactly T (a subclass of T does
    // not match, so an abstract T finds nothing); nullptr when none.
    template <typename T>
    T* GetFirstInstance() const {
        for (Graphics3DObject* object : Objects)
            if (object != nullptr && typeid(*object) == typeid(T)) return static_cast<T*>(object);
        return nullptr;
    }

    // A Skeleton root, else the first Model root's skeleton, else the first
    // SkeletonAnimation root's skeleton. Only the first root of each class is
    // consulted. skeleton is nullptr when the result is false.
    bool TryGetFirstSkeleton(Skeletal::Skeleton*& skeleton) const;
};

}  // namespace Ostrel::Graphics3D
