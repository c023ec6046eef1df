// A scene object's transform: local and world position and rotation, each
// absent until a reader sets it.
#pragma once

#include "numerics/vectors.h"

#include <optional>

namespace Ostrel::Graphics3D {

struct Transform {
    std::optional<Vector3> LocalPosition;
    std::optional<Quaternion> LocalRotation;
    std::optional<Vector3> WorldPosition;
    std::optional<Quaternion> WorldRotation;
};

}  // namespace Ostrel::Graphics3D
