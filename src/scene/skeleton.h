// A skeleton with its bones in order; a bone's position in Bones is the bone
// index that influences and translators use.
#pragma once

#include "scene/graphics3d_object.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Graphics3D::Skeletal {

// A bone: its parent bone is its Parent(), its rest pose the local position and
// rotation of its RestTransform.
class SkeletonBone final : public Graphics3DObject {
public:
    explicit SkeletonBone(std::u16string name) : Graphics3DObject(std::move(name)) {}
};

class Skeleton final : public Graphics3DObject {
public:
    explicit Skeleton(std::u16string name) : Graphics3DObject(std::move(name)) {}

    // Owned; index = bone index.
    std::vector<std::unique_ptr<SkeletonBone>> Bones;

    // True when following Parent() from some bone comes back round to an object
    // already on that chain. Linear in the bones and their ancestors, so a
    // reader can check a whole table of parents taken from a file.
    bool HasParentCycle() const;
};

}  // namespace Ostrel::Graphics3D::Skeletal
