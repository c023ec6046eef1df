// Test-side builder of ".binfbx" mesh bodies: lays out a body (bone tables,
// materials, part records, vertex and index buffers) from a short description
// and makes the matching "rend::MeshMetadata" record that locates its
// level-0 buffers. Field positions are reported so hostile cases can patch them.
#pragma once

#include "numerics/vectors.h"
#include "platform/stream.h"
#include "resources/mesh_body_format.h"
#include "support/archive_builder.h"
#include "support/resource_builder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Sorvane::Testing {

// One attribute descriptor of a part record.
struct MeshAttributeSpec {
    AttributeType type = AttributeType::Float1;
    AttributeUsage usage = AttributeUsage::Position;
    // 0 places the attribute in the second vertex buffer, anything else in the first.
    std::uint8_t bufferByte = 1;
    std::uint8_t unused = 0;
};

// One vertex: the components of each attribute of the body's vertex layout,
// in layout order, encoded with the attribute's type (EncodeAttribute).
struct MeshVertexSpec {
    std::vector<std::array<double, 4>> values;
};

struct MeshPartSpec {
    std::int32_t lodIndex = 0;
    // Defaults to one more than the largest index of `triangles`.
    std::optional<std::int32_t> vertexCount;
    // Defaults to the number of triangles.
    std::optional<std::int32_t> faceCount;
    // 4: 32-bit indices; anything else: 16-bit.
    std::int32_t indexSize = 2;
    // Defaults to the body's vertex layout.
    std::optional<std::vector<MeshAttributeSpec>> attributes;
    // Written to the index buffer when the part is of level 0.
    std::vector<std::array<std::int32_t, 3>> triangles;
    // Entry of the body's material index list for this part.
    std::int32_t materialIndex = 0;
    // Unused records of the part's tail.
    std::int32_t tailRecords = 0;
};

// A skipped block: n and m with their skipped bytes laid out as zeros.
struct MeshSkippedBlockSpec {
    std::int32_t n = 0;
    std::int64_t m = 0;
};

struct MeshBodySpec {
    std::uint32_t version = 0x4D;
    // The bone tables and the extra block are only written when there is at least one skipped block.
    std::vector<MeshSkippedBlockSpec> skippedBlocks{MeshSkippedBlockSpec{}};
    std::vector<std::vector<std::int32_t>> boneTables;
    // Names per group.
    std::vector<std::vector<std::string>> nameGroups;
    // The extra block's length; a positive one writes the block and the placement's extra floats.
    std::int32_t extraBlockLength = 0;
    // Words the placement skips.
    std::int32_t placementSkippedWords = 0;
    Ostrel::Vector3 center{};
    float positionScale = 1.0f;
    std::vector<std::uint64_t> materialIds;
    // Defaults to each part's materialIndex, in part order.
    std::optional<std::vector<std::int32_t>> materialIndices;
    // The material notes, by their bytes.
    std::vector<std::string> materialNotes;

    // The attributes that lay out the shared vertex buffers; parts use it unless they bring their own.
    std::vector<MeshAttributeSpec> vertexLayout;
    std::vector<MeshVertexSpec> vertices;
    std::vector<MeshPartSpec> parts;

    // Bytes between the last part record and the vertex data.
    std::size_t gapBeforeData = 0;
    // Appended to the index buffer (and counted in its size).
    Platform::Bytes extraIndexBytes;
    // Layouts in the metadata record: the level-0 layout first, then zeros.
    std::int32_t layoutCount = 1;
    std::uint64_t skeletonId = 0;
};

// Where the builder put the body's fields, as byte positions in the body.
struct MeshBodyOffsets {
    std::size_t version = 0;
    std::size_t boneTableCount = 4;     // A
    std::size_t skippedBlockCount = 8;  // B
    std::size_t nameGroupCount = 12;    // C
    std::size_t nameGroupSizes = 16;
    std::vector<std::size_t> skippedBlocks;  // each block's n
    std::vector<std::size_t> boneTables;     // each table's bone count
    std::size_t extraBlock = 0;              // its length
    std::size_t placementSkippedWords = 0;
    std::size_t center = 0;
    std::size_t positionScale = 0;
    std::size_t materialCount = 0;
    std::size_t materialIndexCount = 0;
    std::size_t materialNoteCount = 0;
    std::vector<std::size_t> materialNotes;  // each note's length
    std::size_t partCount = 0;
    std::vector<std::size_t> parts;      // each part record's first byte
    std::size_t data = 0;                // first vertex buffer
};

struct BuiltMeshBody {
    Platform::Bytes body;
    // The "rend::MeshMetadata" record that locates the level-0 buffers.
    Platform::Bytes metadata;
    MeshMetadataSpec metadataSpec;
    MeshBodyOffsets offsets;
    std::int32_t buffer0Size = 0;
    std::int32_t buffer1Size = 0;
    std::int32_t indexBufferSize = 0;
};

BuiltMeshBody BuildMeshBody(const MeshBodySpec& spec);

// ---- The usual vertex layout ------------------------------------------------------
// Position as four signed 16-bit units (W carries one octahedral normal
// coordinate), the normal's other coordinate in the low 10 bits of an unsigned
// 32-bit value, UV as two signed 16-bit units, and optionally four bone slots
// and four weights as raw bytes.

std::vector<MeshAttributeSpec> StandardLayout(bool skinned);

struct StandardVertex {
    std::array<std::int16_t, 4> position{};  // X, Y, Z in 1/32767 units; W the normal's x
    std::uint32_t normal = 0;                // low 10 bits: the normal's y
    std::array<std::int16_t, 2> uv{};        // 1/4095 units
    std::array<std::uint8_t, 4> bones{};     // slots of the first bone table
    std::array<std::uint8_t, 4> weights{};   // 255 = 1.0
};

MeshVertexSpec ToVertexSpec(const StandardVertex& vertex, bool skinned);

// ---- Into an archive ---------------------------------------------------------------

// Adds the mesh as a file of the archive: the body as content, then its
// "rend::MeshMetadata" record and, when an ID is given, an
// "r::ResourceMetadata" record; returns the builder's file id.
int AddMeshFile(ArchiveBuilder& archive, int directory, std::string name, const BuiltMeshBody& mesh,
                std::optional<std::uint64_t> resourceId = std::nullopt, FileOptions options = {});

// Adds any resource (skeleton, material) indexed under `id`.
int AddResourceFile(ArchiveBuilder& archive, int directory, std::string name, std::span<const std::uint8_t> content,
                    std::uint64_t id, FileOptions options = {});

}  // namespace Sorvane::Testing
