// Vertex attribute decoding: the packed position, octahedral normal and UV of
// every vertex, and the skin attributes read beside them.
#include "micro/bench_fixtures.h"

#include "resources/vertex_decoding.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Sorvane::Bench {
namespace {

using Resources::MeshResourceAttribute;
using Usage = AssetParsers::AttributeUsage;

// Returns the first attribute of the part with the given usage; a part without it throws during
// setup, before anything is timed.
const AssetParsers::MeshAttribute& OfUsage(const AssetParsers::MeshPart& part, Usage usage) {
    for (const auto& attribute : part.Attributes) {
        if (attribute.Usage == usage) return attribute;
    }
    throw std::logic_error("the grid mesh has every usage");
}

// Nothing before the state loop is timed: building and reading the mesh, and binding the three
// attributes to the level-0 vertex buffer with the part's stride.
void DecodeVertices(benchmark::State& state) {
    const auto vertices = static_cast<std::int32_t>(state.range(0));
    const ReadMesh mesh = MakeReadMesh(vertices, false);
    const AssetParsers::MeshPart& part = mesh.body.Lods.front().Parts.front();
    MeshResourceAttribute position(mesh.buffers.Vertex0, OfUsage(part, Usage::Position), part.Stride0);
    MeshResourceAttribute normal(mesh.buffers.Vertex0, OfUsage(part, Usage::Normal), part.Stride0);
    MeshResourceAttribute uv(mesh.buffers.Vertex0, OfUsage(part, Usage::UV), part.Stride0);
    // The buffer length divided by the stride; integer division leaves out any trailing partial
    // row.
    const std::int32_t count = static_cast<std::int32_t>(mesh.buffers.Vertex0.size()) / part.Stride0;
    for (auto _ : state) {
        Ostrel::Vector3 p, n;
        Ostrel::Vector2 t;
        for (std::int32_t i = 0; i < count; ++i) {
            Resources::ReadVertex(i, position, normal, uv, p, n, t);
            // Each decoded value is marked as used, so decoding every vertex stays inside the
            // timed loop.
            benchmark::DoNotOptimize(p);
            benchmark::DoNotOptimize(n);
            benchmark::DoNotOptimize(t);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Bytes count the whole level-0 vertex buffer per iteration, though only three attributes of
    // each row are read.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mesh.buffers.Vertex0.size()));
}
BENCHMARK(DecodeVertices)->Arg(200000)->Unit(benchmark::kMillisecond);

void ReadSkinAttributes(benchmark::State& state) {
    const auto vertices = static_cast<std::int32_t>(state.range(0));
    // Built skinned, since the bone index and weight attributes are looked up in the same part.
    const ReadMesh mesh = MakeReadMesh(vertices, true);
    const AssetParsers::MeshPart& part = mesh.body.Lods.front().Parts.front();
    MeshResourceAttribute bones(mesh.buffers.Vertex0, OfUsage(part, Usage::BoneIndices), part.Stride0);
    MeshResourceAttribute weights(mesh.buffers.Vertex0, OfUsage(part, Usage::BoneWeights), part.Stride0);
    const std::int32_t count = static_cast<std::int32_t>(mesh.buffers.Vertex0.size()) / part.Stride0;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < count; ++i) {
            bones.Read(i);
            weights.Read(i);
            // The values read are kept alive, so neither Read call is dropped.
            benchmark::DoNotOptimize(bones.CurrentX());
            benchmark::DoNotOptimize(weights.CurrentXSingle());
        }
    }
    // Only items are reported here, not bytes.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(ReadSkinAttributes)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Sorvane::Bench
