// Building the per-vertex attribute stores: the whole model building of one
// mesh (decoding, remapping, stores), and the stores' two ways of adding.
#include "micro/bench_fixtures.h"

#include "scene/mesh.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Sorvane::Bench {
namespace {

using Ostrel::Graphics3D::BoneInfluence;
using Ostrel::Graphics3D::MeshAttributeCollection;

void BuildModel(benchmark::State& state) {
    const ReadMesh mesh = MakeReadMesh(static_cast<std::int32_t>(state.range(0)), state.range(1) != 0);
    std::int64_t vertices = 0;
    for (auto _ : state) {
        const auto model = MakeModel(mesh);
        for (const auto& built : model->Meshes) vertices += built->Positions.VertexCount();
        benchmark::DoNotOptimize(model.get());
    }
    state.SetItemsProcessed(vertices);
}
BENCHMARK(BuildModel)->ArgsProduct({{20000, 200000}, {0, 1}})->ArgNames({"vertices", "skinned"})->Unit(benchmark::kMillisecond);

// Append mode, as positions, normals and UVs are filled.
void AppendPositions(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        MeshAttributeCollection<Ostrel::Vector3> store;
        for (std::int32_t i = 0; i < count; ++i) store.Add(Ostrel::Vector3{1.0f * i, 2, 3});
        benchmark::DoNotOptimize(store.Elements().data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(AppendPositions)->Arg(200000)->Unit(benchmark::kMillisecond);

// Vertex mode with 16 slots per vertex, four influences per vertex, as skins are filled.
void AddInfluences(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        MeshAttributeCollection<BoneInfluence> store(0, 16);
        for (std::int32_t v = 0; v < count; ++v) {
            for (std::int32_t k = 0; k < 4; ++k) store.Add(BoneInfluence{k, 0.25f}, v);
        }
        benchmark::DoNotOptimize(store.Elements().data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(AddInfluences)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Sorvane::Bench
