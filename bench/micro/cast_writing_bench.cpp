// Writing the Cast file of a converted model: node tree, measuring pass and
// the buffered writes, into memory. Every byte is copied into pages that are
// already there: the rate is the writer's and a memory copy's, not the
// disk's or the allocator's.
#include "micro/bench_fixtures.h"

#include "export/cast/cast_translator.h"
#include "platform/stream.h"
#include "scene/graphics3d_scene.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Sorvane::Bench {
namespace {

void WriteCast(benchmark::State& state) {
    const ReadMesh mesh = MakeReadMesh(static_cast<std::int32_t>(state.range(0)), state.range(1) != 0);
    const auto model = MakeModel(mesh);
    const Ostrel::Graphics3D::Graphics3DScene scene(*model);
    Ostrel::Graphics3D::Cast::CastTranslator translator;
    // Grown once, untimed: growing it costs more than the writing measured.
    Platform::MemoryStream stream;
    translator.Write(stream, "model.cast", scene);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        stream.SetPosition(0);
        translator.Write(stream, "model.cast", scene);
        bytes += stream.Position();
    }
    benchmark::DoNotOptimize(stream.Data().data());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(WriteCast)->ArgsProduct({{20000, 200000}, {0, 1}})->ArgNames({"vertices", "skinned"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Sorvane::Bench
