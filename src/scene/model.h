// A model: a scene object that owns its meshes, materials and skeleton.
#pragma once

#include "scene/graphics3d_object.h"
#include "scene/material.h"
#include "scene/mesh.h"
#include "scene/skeleton.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Graphics3D {

class Model final : public Graphics3DObject {
public:
    explicit Model(std::u16string name) : Graphics3DObject(std::move(name)) {}

    // None until the reader sets it.
    std::unique_ptr<Skeletal::Skeleton> Skeleton;
    std::vector<std::unique_ptr<Mesh>> Meshes;
    // In the order the reader adds them; meshes point into this list.
    std::vector<std::unique_ptr<Material>> Materials;
};

}  // namespace Ostrel::Graphics3D
