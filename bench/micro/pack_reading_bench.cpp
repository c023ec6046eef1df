// Reading a file's bytes out of pack data files: buffer records, seeks and
// reads of the stored bytes, LZ4 decoding into place.
#include "micro/bench_fixtures.h"

#include "archive/pack2_file_system.h"
#include "support/archive_builder.h"
#include "support/temp_directory.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sorvane::Bench {
namespace {

using Testing::BufferKind;

// A 200,000-vertex skinned mesh body in one table, cut into 256 KiB buffers
// of the given kinds across two pack data files.
class MountedMesh {
public:
    explicit MountedMesh(std::vector<BufferKind> kinds) {
        Random random(3);
        GridMeshPlan plan;
        plan.vertices = 200000;
        plan.skinned = true;
        const Testing::BuiltMeshBody mesh = BuildGridMesh(plan, random);
        Testing::ArchiveBuilder archive(directory_.Path(), "reading.rmdtoc");
        const int first = archive.AddPack("reading_0.pack");
        const int second = archive.AddPack("reading_1.pack");
        Testing::FileOptions options;
        options.chunks = Testing::SplitIntoChunks(mesh.body.size(), 256 * 1024, std::move(kinds), {first, second});
        Testing::AddMeshFile(archive, Testing::ArchiveBuilder::NoParent, "mesh.binfbx", mesh, 42, options);
        archive.Write();
        fileSystem_.MountTOC(archive.TocPath());
        file_ = &fileSystem_.GetResourceFile(42);
    }
    Pack2File& File() { return *file_; }

private:
    Testing::TempDirectory directory_;
    Pack2FileSystem fileSystem_;
    Pack2File* file_ = nullptr;
};

void ReadAllBytes(benchmark::State& state, std::vector<BufferKind> kinds) {
    MountedMesh mounted(std::move(kinds));
    for (auto _ : state) {
        const Platform::ByteArray bytes = mounted.File().ReadAllBytes();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * mounted.File().Size());
}
BENCHMARK_CAPTURE(ReadAllBytes, lz4, std::vector<BufferKind>{BufferKind::LZ4})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadAllBytes, stored, std::vector<BufferKind>{BufferKind::Stored})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Sorvane::Bench
