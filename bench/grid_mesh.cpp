// A torus patch: smooth positions, normals and UVs, so the vertex data
// compresses the way real meshes do rather than like noise.
#include "grid_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <utility>

namespace Sorvane::Bench {
namespace {

using namespace Testing;

// Clamps to [-1, 1] and scales to ±32767; 0.5 gives lround(16383.5) = 16384.
std::int16_t Unit16(double value) {
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
}

// A unit normal in the octahedral encoding the converter decodes: x in the
// position's W, y in the low 10 bits of the normal attribute.
void EncodeNormal(double nx, double ny, double nz, StandardVertex& vertex) {
    // Dividing by the sum of absolute values moves the normal onto the octahedron |x| + |y| + |z|
    // = 1.
    const double sum = std::fabs(nx) + std::fabs(ny) + std::fabs(nz);
    double x = nx / sum;
    double y = ny / sum;
    // The lower half is folded over the upper one. (0, 0, -1) gives x = 0 and y = 0, which fold to
    // x = 1 and y = 1.
    if (nz < 0) {
        const double foldedX = (1.0 - std::fabs(y)) * (x >= 0 ? 1.0 : -1.0);
        const double foldedY = (1.0 - std::fabs(x)) * (y >= 0 ? 1.0 : -1.0);
        x = foldedX;
        y = foldedY;
    }
    vertex.position[3] = Unit16(x);
    // Maps y from [-1, 1] onto 0 to 1023; y = 0 gives lround(511.5) = 512.
    vertex.normal = static_cast<std::uint32_t>(std::lround((y + 1.0) * 0.5 * 1023.0));
}

}  // namespace

BuiltMeshBody BuildGridMesh(const GridMeshPlan& plan, Random& random) {
    // cols is about the square root, and rows uses integer division, so the grid can hold a few
    // vertices fewer than asked. 1,000 gives cols 32, rows 31, 992 vertices.
    const auto cols = std::max<std::int32_t>(2, static_cast<std::int32_t>(std::lround(std::sqrt(plan.vertices))));
    const std::int32_t rows = std::max<std::int32_t>(2, plan.vertices / cols);
    const double major = 0.6 + 0.2 * random.Unit();
    const double minor = 0.25 + 0.1 * random.Unit();
    // The patch sweeps between a quarter turn and a full turn around the major axis.
    const double sweep = std::numbers::pi * (0.5 + 1.5 * random.Unit());

    MeshBodySpec spec;
    spec.skeletonId = plan.skeletonId;
    spec.positionScale = static_cast<float>(0.5 + random.Unit());
    spec.center = {static_cast<float>(random.Unit() - 0.5), 0, static_cast<float>(random.Unit())};
    spec.materialIds = plan.materialIds;
    spec.vertexLayout = StandardLayout(plan.skinned);
    if (plan.skinned) {
        std::vector<std::int32_t> table(64);
        // Entries 0 to 59 repeat over the 64 slots.
        for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::int32_t>(i % 60);
        spec.boneTables = {table};
    } else {
        spec.skippedBlocks.clear();
    }

    spec.vertices.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    for (std::int32_t r = 0; r < rows; ++r) {
        // phi covers a full circle, so the first and last rows lie at the same angle.
        const double phi = 2.0 * std::numbers::pi * r / (rows - 1);
        for (std::int32_t c = 0; c < cols; ++c) {
            const double theta = sweep * c / (cols - 1);
            StandardVertex vertex;
            vertex.position = {Unit16((major + minor * std::cos(phi)) * std::cos(theta)),
                               Unit16((major + minor * std::cos(phi)) * std::sin(theta)),
                               Unit16(minor * std::sin(phi)), 0};
            EncodeNormal(std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi), vertex);
            vertex.uv = {static_cast<std::int16_t>(4095 * c / (cols - 1)),
                         static_cast<std::int16_t>(4095 * r / (rows - 1))};
            if (plan.skinned) {
                // Two bones along the sweep, blended across each of 16 bands.
                const std::int32_t band = c * 16 / cols;
                const auto blend = static_cast<std::uint8_t>(255 * (c * 16 % cols) / cols);
                vertex.bones = {static_cast<std::uint8_t>(band), static_cast<std::uint8_t>(band + 1),
                                static_cast<std::uint8_t>(r * 4 / rows), 0};
                vertex.weights = {static_cast<std::uint8_t>(255 - blend), blend, 0, 0};
            }
            spec.vertices.push_back(ToVertexSpec(vertex, plan.skinned));
        }
    }

    const std::int32_t cells = (rows - 1) * (cols - 1);
    // Past 65,535 vertices, indices need 4 bytes each.
    const std::int32_t indexSize = rows * cols > 65535 ? 4 : 2;
    const int parts = std::max(1, plan.parts);
    for (int p = 0; p < parts; ++p) {
        MeshPartSpec part;
        part.indexSize = indexSize;
        part.vertexCount = rows * cols;
        // Parts cycle through the plan's materials; an empty list still gives index 0.
        part.materialIndex = p % static_cast<int>(std::max<std::size_t>(1, plan.materialIds.size()));
        // The cells are split evenly and in order, with the products in int64. 10 cells in 3 parts
        // give cells 0 to 3, 3 to 6 and 6 to 10.
        const auto first = static_cast<std::int32_t>(std::int64_t{cells} * p / parts);
        const auto last = static_cast<std::int32_t>(std::int64_t{cells} * (p + 1) / parts);
        part.triangles.reserve(2 * static_cast<std::size_t>(last - first));
        for (std::int32_t cell = first; cell < last; ++cell) {
            const std::int32_t r = cell / (cols - 1);
            const std::int32_t c = cell % (cols - 1);
            const std::int32_t a = r * cols + c;
            // Cell vertex a, its right neighbour a + 1 and the two below (a + cols and a + cols +
            // 1) form two triangles.
            part.triangles.push_back({a, a + 1, a + cols});
            part.triangles.push_back({a + 1, a + cols + 1, a + cols});
        }
        spec.parts.push_back(std::move(part));
    }
    return BuildMeshBody(spec);
}

}  // namespace Sorvane::Bench
