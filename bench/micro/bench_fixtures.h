// Shared inputs of the micro-benchmarks: a grid mesh read as far as the model
// building starts, and a stream that only counts what it is given.
#pragma once

#include "grid_mesh.h"
#include "platform/stream.h"
#include "resources/mesh_resource.h"
#include "scene/model.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace Sorvane::Bench {

// A mesh body with its body rows and level-0 buffers read, as MeshResource
// hands them to the model building.
struct ReadMesh {
    Testing::BuiltMeshBody built;
    Resources::MeshBody body;
    Resources::MeshBuffers buffers;
};

ReadMesh MakeReadMesh(std::int32_t vertices, bool skinned);

// The model the converter would save for the mesh.
std::unique_ptr<Ostrel::Graphics3D::Model> MakeModel(const ReadMesh& mesh);

// Accepts every write and keeps only the count, so that writer benchmarks
// measure the writer and not the disk.
class CountingStream final : public Platform::Stream {
public:
    bool CanRead() const override { return false; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return true; }
    std::int64_t Length() const override { return written_; }
    std::int64_t Position() const override { return written_; }
    void SetPosition(std::int64_t position) override { written_ = position; }
    std::size_t Read(std::span<std::uint8_t>) override { return 0; }
    void Write(std::span<const std::uint8_t> source) override { written_ += static_cast<std::int64_t>(source.size()); }
    void Flush() override {}
    void Close() override {}

private:
    std::int64_t written_ = 0;
};

}  // namespace Sorvane::Bench
