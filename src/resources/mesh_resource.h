// Reader of ".binfbx" mesh resources: the "rend::MeshMetadata" record, the
// skeleton it names, the mesh body and the level-0 buffers; the model built
// from them is saved as a ".cast" file below the working directory.
#pragma once

#include "archive/pack2_file_system.h"
#include "io/virtual_file.h"
#include "numerics/vectors.h"
#include "platform/binary_io.h"
#include "platform/stream.h"
#include "resources/mesh_lod.h"
#include "resources/mesh_metadata.h"
#include "resources/mesh_resource_attribute.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Sorvane::Resources {

// What the body yields for the model building.
struct MeshBody {
    // One per layout of the metadata record; only the first one's parts are filled.
    std::vector<AssetParsers::MeshLOD> Lods;
    // Only the first table is used: it maps a vertex's bone slot to a bone of the skeleton.
    std::vector<std::vector<std::int32_t>> BoneTables;
    Ostrel::Vector3 Center;
    float PositionScale = 0;
    // One per material resource ID of the body, in order, repeats kept.
    std::vector<std::u16string> MaterialNames;
    // Material index of part 0, 1, 2, ...
    std::vector<std::int32_t> MaterialIndices;
};

// The level-0 vertex and index data, shared by every level-0 part.
struct MeshBuffers {
    Platform::Bytes Vertex0;
    Platform::Bytes Vertex1;
    Platform::Bytes Index;
};

// Calls the body reader makes out to its caller, at the moments they belong to.
struct MeshBodyEvents {
    // After the header, once the level-of-detail list exists ("test.obj" is created here).
    std::function<void()> LevelsBuilt;
    // The name of the material whose resource ID is given.
    std::function<std::u16string(std::uint64_t)> MaterialName;
};

class MeshResource {
public:
    MeshResource() = default;

    // Byte size of a vertex attribute by type code.
    static std::span<const std::uint8_t, 17> AttributeSizes() { return Resources::AttributeSizes; }

    // Converts one mesh file (which must be a Pack2File) into
    // "<directory path>/<name>.cast" below the working directory, leaving
    // "Test.binskeleton" and an empty "test.obj" there too. skeletonArgument
    // is handed on to the skeleton reader. Every failure is raised.
    void Parse(Pack2FileSystem& fileSystem, Ostrel::IO::FileSystem::VirtualFile& file,
               std::u16string_view skeletonArgument) const;

    // Decodes vertex `index` into a position, a unit normal and a UV; writes
    // the outputs only when all three reads succeed.
    static void ReadVertex(std::int32_t index, MeshResourceAttribute& position, MeshResourceAttribute& normal,
                           MeshResourceAttribute& uv, Ostrel::Vector3& decodedPosition,
                           Ostrel::Vector3& decodedNormal, Ostrel::Vector2& decodedUv) {
        DecodeVertex(index, position, normal, uv, decodedPosition, decodedNormal, decodedUv);
    }

    // The body rows, header to part records, from the reader's position (the
    // body's first byte). Fails with the error of the first row that does.
    static MeshBody ReadBody(Platform::BinaryReader& reader, std::span<const Metadatas::MeshFileLayout> layouts,
                             const MeshBodyEvents& events);

    // The buffers at the first layout's data offset; a read that meets the
    // end of the content returns only the bytes that are there.
    static MeshBuffers ReadBuffers(Platform::BinaryReader& reader, const MeshBody& body);
};

}  // namespace Sorvane::Resources
