// make_sample <dir> [--failing-mesh]: writes "sample.rmdtoc" and its pack data
// file into dir: a skinned box with two materials and a three-bone skeleton,
// and an unskinned blade, so that the converter has something to convert out
// of the box. --failing-mesh adds "props/dull.binfbx", a blade whose material
// is in no table of contents, so that its conversion fails with a message
// while the others convert.
#include "support/archive_builder.h"
#include "support/mesh_body_builder.h"
#include "support/resource_builder.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Sorvane::Testing;

// Scales [-1, 1] to signed 16-bit units and rounds; 1 gives 32767 and 0.5 gives 16384.
std::int16_t Unit16(float value) { return static_cast<std::int16_t>(std::lround(value * 32767.0f)); }

// Position in [-1, 1] units, a unit normal in its octahedral encoding, a UV.
StandardVertex MakeVertex(Ostrel::Vector3 p, Ostrel::Vector3 n, Ostrel::Vector2 uv) {
    // Dividing by the sum of absolute values puts the normal on the octahedron. Normals with
    // negative Z are then folded over the diagonals; (0, 0, -1) becomes x = 1, y = 1.
    const float sum = std::fabs(n.X) + std::fabs(n.Y) + std::fabs(n.Z);
    float x = n.X / sum;
    float y = n.Y / sum;
    if (n.Z < 0) {
        const float foldedX = (1.0f - std::fabs(y)) * (x >= 0 ? 1.0f : -1.0f);
        const float foldedY = (1.0f - std::fabs(x)) * (y >= 0 ? 1.0f : -1.0f);
        x = foldedX;
        y = foldedY;
    }
    StandardVertex vertex;
    vertex.position = {Unit16(p.X), Unit16(p.Y), Unit16(p.Z), Unit16(x)};
    // Maps y from [-1, 1] onto 0 to 1023. For a box corner normal, y = 1/3, which gives 682.
    vertex.normal = static_cast<std::uint32_t>(std::lround((y + 1.0f) * 0.5f * 1023.0f));
    vertex.uv = {static_cast<std::int16_t>(std::lround(uv.X * 4095.0f)),
                 static_cast<std::int16_t>(std::lround(uv.Y * 4095.0f))};
    return vertex;
}

// Bits 0, 1 and 2 of i select X, Y and Z for each corner, and bits 0 and 1 also pick the UV.
// Corners with Z = +1 split 178 and 77 (summing to 255) between bone slots 1 and 2. The other
// corners are fully on slot 0.
BuiltMeshBody SkinnedBox(std::uint64_t skeletonId, std::uint64_t skinId, std::uint64_t clothId) {
    MeshBodySpec spec;
    spec.skeletonId = skeletonId;
    spec.boneTables = {{0, 1, 2}};
    spec.positionScale = 0.5f;
    spec.center = {0, 0, 0.5f};
    spec.materialIds = {skinId, clothId};
    spec.vertexLayout = StandardLayout(true);
    for (int i = 0; i < 8; ++i) {
        const Ostrel::Vector3 corner{i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f};
        const float length = std::sqrt(3.0f);
        StandardVertex vertex = MakeVertex(corner, {corner.X / length, corner.Y / length, corner.Z / length},
                                           {i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f});
        if (i & 4) {
            vertex.bones = {1, 2, 0, 0};
            vertex.weights = {178, 77, 0, 0};
        } else {
            vertex.bones = {0, 0, 0, 0};
            vertex.weights = {255, 0, 0, 0};
        }
        spec.vertices.push_back(ToVertexSpec(vertex, true));
    }
    // Sides with the first material, top and bottom with the second.
    MeshPartSpec sides;
    // Each side has two triangles over the four corners that share one coordinate; for example, 0,
    // 1, 5 and 4 all have bit 1 clear.
    sides.triangles = {{0, 1, 5}, {0, 5, 4}, {1, 3, 7}, {1, 7, 5}, {3, 2, 6}, {3, 6, 7}, {2, 0, 4}, {2, 4, 6}};
    MeshPartSpec caps;
    // Corners 4 to 7 form the Z = +1 cap and 0 to 3 the Z = -1 cap. Setting materialIndex to 1
    // gives these faces the cloth material.
    caps.triangles = {{4, 5, 7}, {4, 7, 6}, {0, 2, 3}, {0, 3, 1}};
    caps.materialIndex = 1;
    spec.parts = {sides, caps};
    return BuildMeshBody(spec);
}

BuiltMeshBody Blade(std::uint64_t steelId) {
    MeshBodySpec spec;
    // With no skipped blocks, the body gets no bone tables and no extra block, which matches the
    // unskinned layout.
    spec.skippedBlocks.clear();
    spec.materialIds = {steelId};
    spec.vertexLayout = StandardLayout(false);
    const Ostrel::Vector3 up{0, 0, 1};
    spec.vertices = {
        ToVertexSpec(MakeVertex({-0.05f, 0, 0}, up, {0, 0}), false),
        ToVertexSpec(MakeVertex({0.05f, 0, 0}, up, {1, 0}), false),
        ToVertexSpec(MakeVertex({0.05f, 0.9f, 0}, up, {1, 0.9f}), false),
        ToVertexSpec(MakeVertex({0, 1, 0}, up, {0.5f, 1}), false),
        ToVertexSpec(MakeVertex({-0.05f, 0.9f, 0}, up, {0, 0.9f}), false),
    };
    MeshPartSpec part;
    // Two triangles make the blade's quad up to Y = 0.9, and the third reaches the tip at vertex
    // 3. The part uses 32-bit indices.
    part.triangles = {{0, 1, 2}, {0, 2, 4}, {4, 2, 3}};
    part.indexSize = 4;
    spec.parts = {part};
    return BuildMeshBody(spec);
}

SkeletonResourceLayout HeroSkeleton() {
    SkeletonResourceSpec spec;
    // The three bones form a chain with each parent the bone before it, offset along Z; the names
    // follow the same order.
    spec.bones = {
        {.translation = {0, 0, 0, 0}, .parent = -1, .id = 100},
        {.translation = {0, 0, 0.5f, 0}, .parent = 0, .id = 101},
        {.translation = {0, 0, 0.4f, 0}, .parent = 1, .id = 102},
    };
    spec.names = {"root", "spine", "head"};
    return BuildSkeletonResource(spec);
}

void WriteSample(const std::string& directory, bool failingMesh) {
    // MissingId has no material file in the archive, so the dull blade's material cannot be found.
    constexpr std::uint64_t SkeletonId = 0x5000, SkinId = 0x6001, ClothId = 0x6002, SteelId = 0x6003, MissingId = 0x6004;
    ArchiveBuilder archive(directory, "sample.rmdtoc");
    const int pack = archive.AddPack("sample.pack");
    const int characters = archive.AddDirectory("characters");
    const int hero = archive.AddDirectory("hero", characters);
    const int props = archive.AddDirectory("props");
    const int materials = archive.AddDirectory("materials");

    const BuiltMeshBody box = SkinnedBox(SkeletonId, SkinId, ClothId);
    FileOptions compressed;
    // Only the box body gets chunk options, built by SplitIntoChunks at 256 bytes over the LZ4 and
    // Stored kinds in the one pack; the other files use default FileOptions.
    compressed.chunks = SplitIntoChunks(box.body.size(), 256, {BufferKind::LZ4, BufferKind::Stored}, {pack});
    // Meshes are added without a resource ID. The skeleton is indexed under SkeletonId, the same
    // ID the box body carries.
    AddMeshFile(archive, hero, "hero.binfbx", box, std::nullopt, compressed);
    AddResourceFile(archive, hero, "hero.skeleton", HeroSkeleton().bytes, SkeletonId);
    AddMeshFile(archive, props, "blade.binfbx", Blade(SteelId));
    if (failingMesh) AddMeshFile(archive, props, "dull.binfbx", Blade(MissingId));

    // All three materials share these three bytes and differ only in name and ID.
    const Platform::Bytes material = {'p', 'b', 'r'};
    AddResourceFile(archive, materials, "hero_skin.material", material, SkinId);
    AddResourceFile(archive, materials, "hero_cloth.material", material, ClothId);
    AddResourceFile(archive, materials, "steel.material", material, SteelId);
    archive.Write();
}

}  // namespace

int main(int argc, char** argv) {
    // The flag is recognised only as the exact third argument. Any other argument count, or a
    // different third word, prints the usage line and returns 2.
    const bool failingMesh = argc == 3 && std::string_view(argv[2]) == "--failing-mesh";
    if (argc != 2 && !failingMesh) {
        std::fprintf(stderr, "usage: make_sample <directory> [--failing-mesh]\n");
        return 2;
    }
    // Any std::exception raised while building or writing is reported and turned into exit code 1.
    try {
        WriteSample(argv[1], failingMesh);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
