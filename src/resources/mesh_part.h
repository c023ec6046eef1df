// A part of a mesh level of detail: its vertex layout over the two shared
// vertex buffers, its triangle count and index width, and its material.
#pragma once

#include "numerics/vectors.h"
#include "resources/mesh_attribute.h"

#include <cstdint>
#include <vector>

namespace Sorvane::AssetParsers {

class MeshLOD;

class MeshPart {
public:
    // The first level of detail when LodIndex is 0; parts of other levels are read and dropped.
    MeshLOD* Lod = nullptr;
    // Descriptors in record order, each with its offset inside its buffer's vertex.
    std::vector<MeshAttribute> Attributes;
    std::int32_t LodIndex = 0;
    // The part's indices run from 0 to VertexCount - 1.
    std::int32_t VertexCount = 0;
    std::int32_t FaceCount = 0;
    // Index into the model's materials.
    std::int32_t MaterialIndex = 0;
    // 4: 32-bit indices; any other value: 16-bit.
    std::int32_t IndexSize = 0;
    // Bytes per vertex in the first and in the second vertex buffer.
    std::int32_t Stride0 = 0;
    std::int32_t Stride1 = 0;
    // Added to every decoded position; the same for every part of a body.
    Ostrel::Vector3 Center;
};

}  // namespace Sorvane::AssetParsers
