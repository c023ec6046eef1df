// Reader of ".binfbx" mesh resources: the "rend::MeshMetadata" record, the
// skeleton it names, the mesh body and the level-0 buffers; the model built
// from them is saved as a ".cast" file below the working directory.
//
// MeshResource::Parse (mesh_resource.cpp) runs the conversion in that order.
// The record is mesh_metadata.*, the skeleton skeleton_resource.*; the body's
// layout is mesh_body_format.h and its reader mesh_body_reader.cpp (through
// body_cursor.*); part_building.cpp turns the level-0 parts into meshes,
// decoding each vertex with vertex_decoding.*.
#pragma once

#include "archive/pack2_file_system.h"
#include "io/virtual_file.h"
#include "numerics/vectors.h"
#include "platform/stream.h"
#include "resources/mesh_lod.h"
#include "resources/mesh_metadata.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Sorvane::Resources {

// What the body yields for the model building.
struct MeshBody {
    // One per layout of the metadata record; only the first one's parts are filled.
    std::vector<AssetParsers::MeshLOD> Lods;
    // Only the first table is used: it maps a vertex's bone slot to a bone of the skeleton.
    std::vector<std::vector<std::int32_t>> BoneTables;
    // Every decoded position is multiplied by PositionScale, then moved by Center.
    Ostrel::Vector3 Center;
    float PositionScale = 0;
    // One per material resource ID of the body, in order, repeats kept.
    std::vector<std::u16string> MaterialNames;
    // Material index of part 0, 1, 2, ...
    std::vector<std::int32_t> MaterialIndices;
};

// The level-0 vertex and index data, shared by every level-0 part: views of
// the file's content, which must outlive them.
struct MeshBuffers {
    std::span<const std::uint8_t> Vertex0;
    std::span<const std::uint8_t> Vertex1;
    std::span<const std::uint8_t> Index;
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

    // Converts one mesh file (which must be a Pack2File) into
    // "<directory path>/<name>.cast" below the working directory, leaving
    // "Test.binskeleton" and an empty "test.obj" there too. skeletonArgument
    // is handed on to the skeleton reader. Every failure is raised.
    void Parse(Pack2FileSystem& fileSystem, Ostrel::IO::FileSystem::VirtualFile& file,
               std::u16string_view skeletonArgument) const;

    // The body, header to part records, from the content's first byte. Fails
    // with the error of the first value that does.
    static MeshBody ReadBody(std::span<const std::uint8_t> content,
                             std::span<const Metadatas::MeshFileLayout> layouts, const MeshBodyEvents& events);

    // The buffers at the first layout's data offset, viewed in the content; a
    // buffer that meets the end of the content holds only the bytes that are there.
    static MeshBuffers ReadBuffers(std::span<const std::uint8_t> content, const MeshBody& body);
};

// Where a mesh file's ".cast" goes, relative to the working directory: its
// virtual directory path, or "root_files" when it has none; refused as the
// platform refuses an output directory.
std::string OutputDirectoryFor(const Ostrel::IO::FileSystem::VirtualFile& file);

}  // namespace Sorvane::Resources
