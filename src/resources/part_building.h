// The second half of a mesh conversion: the level-0 parts of a mesh body
// become the meshes of a "vek" model.
#pragma once

#include "resources/mesh_resource.h"
#include "scene/model.h"

#include <memory>

namespace Sorvane::Resources {

// One mesh per level-0 part, one material per material name. Each part's
// vertices are the distinct indices its triangles name, in order of first use.
std::unique_ptr<Ostrel::Graphics3D::Model> BuildModel(const MeshBody& body, const MeshBuffers& buffers);

}  // namespace Sorvane::Resources
