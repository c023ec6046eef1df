// A level of detail of a mesh body: its parts and where its buffers lie.
#pragma once

#include "resources/mesh_metadata.h"
#include "resources/mesh_part.h"

#include <vector>

namespace Sorvane::AssetParsers {

class MeshLOD {
public:
    explicit MeshLOD(const Metadatas::MeshFileLayout& layout) : Layout(layout) {}

    // Parts point back at their level: keep a MeshLOD where it was made
    // (moving the list that holds it is fine, copying it is not).
    MeshLOD(const MeshLOD&) = delete;
    MeshLOD& operator=(const MeshLOD&) = delete;
    MeshLOD(MeshLOD&&) = default;
    MeshLOD& operator=(MeshLOD&&) = default;

    // In body order; only the first level's list is ever filled.
    std::vector<MeshPart> Parts;
    Metadatas::MeshFileLayout Layout;
};

}  // namespace Sorvane::AssetParsers
