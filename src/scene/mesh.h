// A mesh: plain data (not a scene object) made of per-vertex stores, a
// triangle store and the materials it uses.
#pragma once

#include "numerics/vectors.h"
#include "scene/mesh_attribute_collection.h"

#include <cstdint>
#include <vector>

namespace Ostrel::Graphics3D {

class Material;

// One skin influence; Bone is a position in Skeleton::Bones.
struct BoneInfluence {
    std::int32_t Bone = 0;
    float Weight = 0;
    friend bool operator==(const BoneInfluence&, const BoneInfluence&) = default;
};

// One triangle: the indices of its three vertices.
struct Face {
    std::int32_t A = 0, B = 0, C = 0;
    friend bool operator==(const Face&, const Face&) = default;
};

class Mesh {
public:
    // Every store starts empty with Dimension 1. A store may be replaced by
    // assigning another store of the same type; none is ever absent.
    MeshAttributeCollection<Vector3> Positions;
    MeshAttributeCollection<Vector3> Normals;
    MeshAttributeCollection<Vector3> Tangents;
    // Red, green, blue, alpha as X, Y, Z, W.
    MeshAttributeCollection<Vector4> Colours;
    // One slot per UV layer: Dimension is the number of layers.
    MeshAttributeCollection<Vector2> UVLayers;
    // One slot per influence: Dimension is the influence slots per vertex.
    MeshAttributeCollection<BoneInfluence> Influences;
    // One element per triangle.
    MeshAttributeCollection<Face> Faces;
    // The materials this mesh uses, owned by its model.
    std::vector<Material*> Materials;
};

}  // namespace Ostrel::Graphics3D
