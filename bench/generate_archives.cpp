// bench_generate: writes the benchmark's input, a set of tables of contents
// with their pack data files, through the test-side archive builder. Most
// buffers are LZ4 blocks; meshes span 1,000 to 200,000 vertices, most of them
// skinned, with skeletons and materials.
#include "grid_mesh.h"
#include "support/archive_builder.h"
#include "support/mesh_body_builder.h"
#include "support/resource_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace Sorvane::Testing;
using Sorvane::Bench::GridMeshPlan;
using Sorvane::Bench::Random;

// Mesh vertex counts range from SmallestMesh to LargestMesh; the first mesh of table 0 always
// takes LargestMesh.
constexpr std::int32_t SmallestMesh = 1000;
constexpr std::int32_t LargestMesh = 200000;
constexpr int SkeletonsPerTable = 4;
constexpr int MaterialsPerTable = 24;
// Files are cut into chunks of 256 KiB, each becoming one buffer.
constexpr std::size_t ChunkLength = 256 * 1024;

// Defaults: 1024 MiB in four tables, seed 1; only directory must be given.
struct Options {
    std::string directory;
    std::uint64_t mebibytes = 1024;
    int tables = 4;
    std::uint64_t seed = 1;
};

// Vertex counts lean towards small props with a long tail of large meshes:
// the mean is about 12,000 vertices, so 1 GiB holds a few thousand meshes.
std::int32_t PickVertexCount(Random& random) {
    const double u = random.Unit();
    const double ratio = static_cast<double>(LargestMesh) / SmallestMesh;
    // Raising u to the fourth power crowds values towards 0, and so towards the smallest mesh.
    // With the ratio 200, u = 0 gives 1,000, u = 1 gives 200,000, and u = 0.5 gives 200^0.0625,
    // about 1,390.
    return static_cast<std::int32_t>(SmallestMesh * std::pow(ratio, u * u * u * u));
}

SkeletonResourceLayout BuildSkeleton(int bones, Random& random) {
    SkeletonResourceSpec spec;
    for (int i = 0; i < bones; ++i) {
        SkeletonBoneSpec bone;
        bone.translation = {static_cast<float>(random.Unit() * 0.2), 0, static_cast<float>(random.Unit() * 0.3), 0};
        // Below(i) is under i, so every parent comes before its child and only bone 0 is a root.
        bone.parent = static_cast<std::int16_t>(i == 0 ? -1 : random.Below(i));
        bone.id = static_cast<std::uint32_t>(1000 + i);
        spec.bones.push_back(bone);
        spec.names.push_back("bone_" + std::to_string(i) + "_jnt");
    }
    return BuildSkeletonResource(spec);
}

FileOptions Chunked(std::size_t size, int packs, Random& random) {
    // Three LZ4 buffers to one stored one, spread over the table's packs.
    std::vector<int> order;
    const int first = random.Below(packs);
    // Rotates the pack indices from a random start; with two packs and first = 1, the order is {1,
    // 0}.
    for (int i = 0; i < packs; ++i) order.push_back((first + i) % packs);
    FileOptions options;
    options.chunks = SplitIntoChunks(size, ChunkLength, {BufferKind::LZ4, BufferKind::LZ4, BufferKind::Stored,
                                                         BufferKind::LZ4}, order);
    return options;
}

struct Totals {
    std::uint64_t content = 0;
    std::uint64_t meshes = 0;
    std::uint64_t vertices = 0;
};

void WriteTable(const Options& options, int table, std::uint64_t budget, bool withLargest, Random& random,
                Totals& totals) {
    const std::string name = "bench_" + std::to_string(table);
    // Each table is archive_<t>/bench_<t>.rmdtoc, with pack files bench_<t>_0.pack and
    // bench_<t>_1.pack next to it.
    const std::string directory = (std::filesystem::path(options.directory) / ("archive_" + std::to_string(table))).string();
    ArchiveBuilder archive(directory, name + ".rmdtoc");
    constexpr int Packs = 2;
    for (int p = 0; p < Packs; ++p) archive.AddPack(name + "_" + std::to_string(p) + ".pack");

    const int characters = archive.AddDirectory("characters");
    // Meshes go only into these five directories; "world.terrain" keeps its dot here.
    const std::vector<int> places = {
        archive.AddDirectory("hero", characters), archive.AddDirectory("crowd", characters),
        archive.AddDirectory("props"),            archive.AddDirectory("vehicles"),
        archive.AddDirectory("world.terrain"),
    };
    const int skeletons = archive.AddDirectory("skeletons");
    const int materials = archive.AddDirectory("materials");

    // IDs are unique across tables: the index is shared by all of them.
    const std::uint64_t idBase = (static_cast<std::uint64_t>(table) + 1) << 32;
    std::vector<std::uint64_t> skeletonIds;
    for (int s = 0; s < SkeletonsPerTable; ++s) {
        // For table 0, idBase is 1 << 32, so skeletons get (1 << 32) + 0x1000 + s and materials (1
        // << 32) + 0x2000 + m, which cannot collide within a table.
        const std::uint64_t id = idBase + 0x1000 + static_cast<std::uint64_t>(s);
        // Skeletons have 60, 80, 100 and 120 bones.
        const SkeletonResourceLayout skeleton = BuildSkeleton(60 + 20 * s, random);
        AddResourceFile(archive, skeletons, "rig_" + std::to_string(s) + ".skeleton", skeleton.bytes, id,
                        Chunked(skeleton.bytes.size(), Packs, random));
        totals.content += skeleton.bytes.size();
        skeletonIds.push_back(id);
    }
    std::vector<std::uint64_t> materialIds;
    for (int m = 0; m < MaterialsPerTable; ++m) {
        const std::uint64_t id = idBase + 0x2000 + static_cast<std::uint64_t>(m);
        // Each material is 512 bytes, all equal to its index m.
        const Platform::Bytes material(512, static_cast<std::uint8_t>(m));
        AddResourceFile(archive, materials, "surface_" + std::to_string(m) + ".material", material, id,
                        Chunked(material.size(), Packs, random));
        totals.content += material.size();
        materialIds.push_back(id);
    }

    std::uint64_t written = 0;
    // At least one mesh is written even when budget is 0. The loop stops after the mesh that
    // reaches the budget, so a table can exceed it by up to one mesh.
    for (int mesh = 0; written < budget || mesh == 0; ++mesh) {
        GridMeshPlan plan;
        // Clears the plan's default material list so it holds only the IDs drawn below.
        plan.materialIds.clear();
        plan.vertices = (withLargest && mesh == 0) ? LargestMesh : PickVertexCount(random);
        // Three in four meshes are skinned; the forced largest mesh always is.
        plan.skinned = random.Below(4) != 0 || (withLargest && mesh == 0);
        if (plan.skinned) plan.skeletonId = skeletonIds[static_cast<std::size_t>(random.Below(SkeletonsPerTable))];
        plan.parts = 1 + random.Below(3);
        for (int m = 0, count = 1 + random.Below(3); m < count; ++m) {
            plan.materialIds.push_back(materialIds[static_cast<std::size_t>(random.Below(MaterialsPerTable))]);
        }
        const BuiltMeshBody body = Sorvane::Bench::BuildGridMesh(plan, random);
        const int place = places[static_cast<std::size_t>(random.Below(static_cast<int>(places.size())))];
        AddMeshFile(archive, place, "mesh_" + std::to_string(mesh) + ".binfbx", body, std::nullopt,
                    Chunked(body.body.size(), Packs, random));
        written += body.body.size();
        // The vertex count is recovered from the first vertex buffer's size and the layout's
        // stride.
        totals.vertices += static_cast<std::uint64_t>(body.buffer0Size / Sorvane::Bench::GridVertexStride(plan.skinned));
        ++totals.meshes;
    }
    totals.content += written;

    TocImage image = archive.Image();
    // The table's own body is split into 1 MiB LZ4 buffers, unlike the 256 KiB mixed chunks of the
    // files.
    image.bodyChunks = SplitIntoChunks(image.body.size(), 1 << 20, {BufferKind::LZ4});
    archive.Write(image);
}

int PrintUsage() {
    std::fprintf(stderr,
                 "usage: bench_generate <directory> [--mib N] [--tables N] [--seed N]\n"
                 "  --mib N     decompressed content to write, in MiB (default 1024)\n"
                 "  --tables N  tables of contents, two pack data files each (default 4)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--mib" && hasValue) {
            options.mebibytes = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--tables" && hasValue) {
            // A non-numeric or negative count reads as 0 or less and is raised to 1, so the budget
            // division never divides by zero.
            options.tables = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--seed" && hasValue) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (options.directory.empty() && !arg.starts_with("--")) {
            options.directory = arg;
        } else {
            return PrintUsage();
        }
    }
    if (options.directory.empty()) return PrintUsage();

    try {
        Random random(options.seed);
        Totals totals;
        // Splits the content evenly: 1024 MiB over 4 tables gives 256 MiB per table.
        const std::uint64_t budget = (options.mebibytes << 20) / static_cast<std::uint64_t>(options.tables);
        for (int t = 0; t < options.tables; ++t) {
            // Every set holds one mesh of the largest size, whatever its size:
            // peak memory can then be compared across sets.
            WriteTable(options, t, budget, t == 0, random, totals);
        }
        std::printf("tables %d, meshes %llu, vertices %llu, decompressed content %.1f MiB\n", options.tables,
                    static_cast<unsigned long long>(totals.meshes), static_cast<unsigned long long>(totals.vertices),
                    static_cast<double>(totals.content) / (1 << 20));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_generate: %s\n", error.what());
        return 1;
    }
    return 0;
}
