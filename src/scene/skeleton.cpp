// Skeleton checks over the bones' parent links.
#include "scene/skeleton.h"

#include <cstddef>
#include <unordered_map>

namespace Ostrel::Graphics3D::Skeletal {

bool Skeleton::HasParentCycle() const {
    // Each walk stamps the objects it passes with its own number; meeting its
    // own stamp again is a cycle, meeting an older one joins a chain already
    // known to end. Every object is stamped once, so the whole check is linear.
    std::unordered_map<const Graphics3DObject*, std::size_t> walkOf;
    walkOf.reserve(Bones.size());
    for (std::size_t walk = 0; walk < Bones.size(); ++walk) {
        for (const Graphics3DObject* object = Bones[walk].get(); object != nullptr; object = object->Parent()) {
            auto [seen, added] = walkOf.try_emplace(object, walk);
            if (!added) {
                if (seen->second == walk) return true;
                break;
            }
        }
    }
    return false;
}

}  // namespace Ostrel::Graphics3D::Skeletal
