// Procedural meshes for the benchmarks: a torus patch on a grid, laid out by
// the test-side mesh body builder, with the usual packed vertex layout.
#pragma once

#include "support/mesh_body_builder.h"

#include <cstdint>
#include <vector>

namespace Sorvane::Bench {

// splitmix64: the same sequence on every machine and standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // Uniform in [0, n).
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

struct GridMeshPlan {
    // About this many vertices (a rows x cols grid, at least 2 x 2).
    std::int32_t vertices = 1000;
    // Skinned meshes get bone slots and weights and one 64-entry bone table.
    bool skinned = false;
    std::uint64_t skeletonId = 0;
    std::vector<std::uint64_t> materialIds{1};
    // The grid's cells split into this many consecutive level-0 parts.
    int parts = 1;
};

// Two triangles per grid cell; 32-bit indices beyond 65,535 vertices.
Testing::BuiltMeshBody BuildGridMesh(const GridMeshPlan& plan, Random& random);

// Bytes per vertex of the layout BuildGridMesh uses.
inline std::int32_t GridVertexStride(bool skinned) { return skinned ? 24 : 16; }

}  // namespace Sorvane::Bench
