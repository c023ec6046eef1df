// Shared inputs of the micro-benchmarks: a grid mesh read as far as the model
// building starts, and the model built from it.
#pragma once

#include "grid_mesh.h"
#include "resources/mesh_resource.h"
#include "scene/model.h"

#include <cstdint>
#include <memory>

namespace Sorvane::Bench {

// A mesh body with its body rows and level-0 buffers read, as MeshResource
// hands them to the model building.
struct ReadMesh {
    Testing::BuiltMeshBody built;
    Resources::MeshBody body;
    Resources::MeshBuffers buffers;
};

ReadMesh MakeReadMesh(std::int32_t vertices, bool skinned);

// The model the converter would save for the mesh.
std::unique_ptr<Ostrel::Graphics3D::Model> MakeModel(const ReadMesh& mesh);

}  // namespace Sorvane::Bench
