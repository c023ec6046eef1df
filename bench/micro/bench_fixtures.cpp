// Reads a generated mesh body the way MeshResource::Parse does, minus the
// archive around it.
#include "micro/bench_fixtures.h"

#include "platform/binary_io.h"
#include "platform/memory.h"
#include "resources/mesh_metadata.h"
#include "resources/part_building.h"

#include <functional>
#include <string>
#include <vector>

namespace Sorvane::Bench {
namespace {

// The converter keeps freed memory from its first line on; so do the
// benchmarks, or every iteration would time fresh pages faulting in.
const bool heapKept = (Platform::KeepFreedMemory(), true);

}  // namespace

ReadMesh MakeReadMesh(std::int32_t vertices, bool skinned) {
    Random random(7);
    GridMeshPlan plan;
    plan.vertices = vertices;
    plan.skinned = skinned;
    plan.materialIds = {1, 2};
    plan.parts = 2;
    ReadMesh mesh{BuildGridMesh(plan, random), {}, {}};

    Metadatas::MeshMetadata metadata;
    metadata.Parse(mesh.built.metadata);
    Resources::MeshBodyEvents events;
    events.MaterialName = [](std::uint64_t id) { return u"surface_" + std::u16string(1, static_cast<char16_t>(u'0' + id)); };
    mesh.body = Resources::MeshResource::ReadBody(mesh.built.body, metadata.Layouts, events);
    mesh.buffers = Resources::MeshResource::ReadBuffers(mesh.built.body, mesh.body);
    return mesh;
}

std::unique_ptr<Ostrel::Graphics3D::Model> MakeModel(const ReadMesh& mesh) {
    return Resources::BuildModel(mesh.body, mesh.buffers);
}

}  // namespace Sorvane::Bench
