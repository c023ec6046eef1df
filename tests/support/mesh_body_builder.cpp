// Lays out ".binfbx" mesh bodies group by group, in the order the reader reads them.
#include "support/mesh_body_builder.h"

#include <algorithm>
#include <utility>

namespace Sorvane::Testing {
namespace {

namespace Format = MeshBodyFormat;
using LittleEndian::Append;

// A count of zero or less adds nothing, so callers can pass signed products of spec counts,
// negative ones included, without checking them first.
void AppendZeros(Platform::Bytes& bytes, std::int64_t count) {
    if (count > 0) bytes.resize(bytes.size() + static_cast<std::size_t>(count), 0);
}

void AppendPart(Platform::Bytes& body, const MeshPartSpec& part, const std::vector<MeshAttributeSpec>& attributes) {
    // Unless the part overrides it, the vertex count is one more than the highest index: triangles
    // {0,1,2} and {2,1,3} give 4, and no triangles give 0. Overrides are written as given, even
    // when they disagree with the triangles.
    std::int64_t vertexCount = 0;
    for (const auto& triangle : part.triangles) {
        for (const std::int32_t index : triangle) vertexCount = std::max(vertexCount, std::int64_t{index} + 1);
    }
    namespace Field = Format::PartField;
    // The head is zero-filled first and its fields are then patched at fixed offsets from its
    // start, so any field left unset stays zero.
    const std::size_t head = body.size();
    AppendZeros(body, Format::PartHeadBytes);
    LittleEndian::Patch(body, head + Field::LodIndex, part.lodIndex);
    LittleEndian::Patch(body, head + Field::VertexCount, part.vertexCount.value_or(static_cast<std::int32_t>(vertexCount)));
    LittleEndian::Patch(body, head + Field::FaceCount,
                        part.faceCount.value_or(static_cast<std::int32_t>(part.triangles.size())));
    LittleEndian::Patch(body, head + Field::IndexSize, part.indexSize);
    // The attribute count takes one byte, so only its low eight bits are kept.
    LittleEndian::Patch(body, head + Field::AttributeCount, static_cast<std::uint8_t>(attributes.size()));
    for (const MeshAttributeSpec& attribute : attributes) {
        // The descriptors follow the head directly. Each is zero-filled except its buffer, type
        // and usage bytes and byte 3, which takes the spec's unused value.
        std::array<std::uint8_t, Format::DescriptorBytes> descriptor{};
        descriptor[Format::DescriptorByte::Buffer] = attribute.bufferByte;
        descriptor[Format::DescriptorByte::Type] = static_cast<std::uint8_t>(attribute.type);
        descriptor[Format::DescriptorByte::Usage] = static_cast<std::uint8_t>(attribute.usage);
        descriptor[3] = attribute.unused;
        body.insert(body.end(), descriptor.begin(), descriptor.end());
    }
    AppendZeros(body, Format::PartTail::UnusedBytes);
    // The tail is the unused bytes, the record count, then RecordBytes of zeros per record; a
    // count of zero or less writes no records.
    Append(body, part.tailRecords);
    AppendZeros(body, Format::PartTail::RecordBytes * part.tailRecords);
}

}  // namespace

// The groups are written in reader order: counts and names, skipped blocks, bone tables and extra
// block, placement, materials, parts, then data. The start of each group a test may patch is kept
// in offsets.
BuiltMeshBody BuildMeshBody(const MeshBodySpec& spec) {
    BuiltMeshBody built;
    Platform::Bytes& body = built.body;
    MeshBodyOffsets& at = built.offsets;
    // Bone tables and the extra block are written only when there are skipped blocks. The bone
    // table count and the per-table placement floats are written either way.
    const bool hasBlocks = !spec.skippedBlocks.empty();

    Append(body, spec.version);
    Append(body, static_cast<std::int32_t>(spec.boneTables.size()));
    Append(body, static_cast<std::int32_t>(spec.skippedBlocks.size()));
    Append(body, static_cast<std::int32_t>(spec.nameGroups.size()));
    // All group sizes come first; then each name is a 32-bit length, its bytes without terminator,
    // and a zero trailer.
    for (const auto& group : spec.nameGroups) Append(body, static_cast<std::int32_t>(group.size()));
    for (const auto& group : spec.nameGroups) {
        for (const std::string& name : group) {
            Append(body, static_cast<std::int32_t>(name.size()));
            body.insert(body.end(), name.begin(), name.end());
            AppendZeros(body, Format::NameEntry::TrailerBytes);
        }
    }

    for (const MeshSkippedBlockSpec& block : spec.skippedBlocks) {
        namespace Block = Format::SkippedBlock;
        at.skippedBlocks.push_back(body.size());
        Append(body, block.n);
        Append(body, std::int32_t{0});
        // A block is n, a zero word, n records, WordArrays arrays of n words, a bit mask, then m
        // and m words; a negative n or m leaves its runs empty.
        AppendZeros(body, std::int64_t{Block::RecordBytes} * block.n);
        AppendZeros(body, std::int64_t{Block::WordArrays} * Block::WordBytes * block.n);
        if (block.n >= 0) {
            // One mask word per MaskBitsPerWord entries, rounded up: n = 0 gives no mask words,
            // and one entry past a full word adds one more.
            AppendZeros(body, Block::MaskWordBytes * ((block.n + Block::MaskBitsPerWord - 1) / Block::MaskBitsPerWord));
        }
        Append(body, block.m);
        AppendZeros(body, Block::WordBytes * block.m);
    }
    if (hasBlocks) {
        for (const auto& table : spec.boneTables) {
            at.boneTables.push_back(body.size());
            Append(body, static_cast<std::int32_t>(table.size()));
            for (const std::int32_t bone : table) Append(body, bone);
            Append(body, std::int32_t{0});
        }
        at.extraBlock = body.size();
        Append(body, spec.extraBlockLength);
        // When its length is positive, the extra block holds LeadBytes plus that length in zeros.
        if (spec.extraBlockLength > 0) AppendZeros(body, Format::ExtraBlock::LeadBytes + std::int64_t{spec.extraBlockLength});
    }

    namespace Placement = Format::Placement;
    constexpr std::int64_t FloatBytes = sizeof(float);
    // Placement is a zero float, the skipped word count and its words, another zero float, center
    // and scale, then zero floats whose number follows the bone tables and whether the extra block
    // has content.
    Append(body, 0.0f);
    at.placementSkippedWords = body.size();
    Append(body, spec.placementSkippedWords);
    if (spec.placementSkippedWords > 0) AppendZeros(body, Placement::SkippedWordBytes * std::int64_t{spec.placementSkippedWords});
    Append(body, 0.0f);
    at.center = body.size();
    Append(body, spec.center);
    at.positionScale = body.size();
    Append(body, spec.positionScale);
    AppendZeros(body, Placement::UnusedFloats * FloatBytes);
    AppendZeros(body, Placement::PerBoneTableFloats * FloatBytes * static_cast<std::int64_t>(spec.boneTables.size()));
    if (hasBlocks && spec.extraBlockLength > 0) AppendZeros(body, Placement::ExtraBlockFloats * FloatBytes);

    at.materialCount = body.size();
    Append(body, static_cast<std::int32_t>(spec.materialIds.size()));
    for (const std::uint64_t id : spec.materialIds) Append(body, id);

    std::vector<std::int32_t> materialIndices;
    // An explicit list lets a test make the index count differ from the part count; otherwise each
    // part gives its own index.
    if (spec.materialIndices) {
        materialIndices = *spec.materialIndices;
    } else {
        for (const MeshPartSpec& part : spec.parts) materialIndices.push_back(part.materialIndex);
    }
    at.materialIndexCount = body.size();
    Append(body, static_cast<std::int32_t>(materialIndices.size()));
    for (const std::int32_t index : materialIndices) Append(body, index);

    at.materialNoteCount = body.size();
    Append(body, static_cast<std::int32_t>(spec.materialNotes.size()));
    for (const std::string& note : spec.materialNotes) {
        at.materialNotes.push_back(body.size());
        Append(body, static_cast<std::int32_t>(note.size()));
        body.insert(body.end(), note.begin(), note.end());
        // Each note carries SkippedWordBytes per material index, so note sizes follow the index
        // count written above.
        AppendZeros(body, Format::MaterialNote::SkippedWordBytes * static_cast<std::int64_t>(materialIndices.size()));
    }

    at.partCount = body.size();
    Append(body, static_cast<std::int32_t>(spec.parts.size()));
    for (const MeshPartSpec& part : spec.parts) {
        at.parts.push_back(body.size());
        // A part's own attributes change only its descriptors; the vertex data below always
        // follows spec.vertexLayout.
        AppendPart(body, part, part.attributes.value_or(spec.vertexLayout));
    }
    AppendZeros(body, static_cast<std::int64_t>(spec.gapBeforeData));

    // The shared vertex buffers, laid out by the body's vertex layout.
    Platform::Bytes buffer0;
    Platform::Bytes buffer1;
    for (const MeshVertexSpec& vertex : spec.vertices) {
        // Values pair with layout entries by position, and any surplus on either side is dropped.
        // Attributes with bufferByte 0 go into buffer1, all others into buffer0.
        for (std::size_t i = 0; i < spec.vertexLayout.size() && i < vertex.values.size(); ++i) {
            const MeshAttributeSpec& attribute = spec.vertexLayout[i];
            EncodeAttribute(attribute.bufferByte == 0 ? buffer1 : buffer0, attribute.type, vertex.values[i]);
        }
    }
    Platform::Bytes indices;
    for (const MeshPartSpec& part : spec.parts) {
        // Only LOD 0 parts add indices; the triangles of other LODs only set counts in their
        // heads.
        if (part.lodIndex != 0) continue;
        for (const auto& triangle : part.triangles) {
            for (const std::int32_t index : triangle) {
                // An index size of 4 writes 32-bit indices; any other size writes 16-bit ones,
                // keeping only the low 16 bits.
                if (part.indexSize == 4) {
                    Append(indices, index);
                } else {
                    Append(indices, static_cast<std::uint16_t>(index));
                }
            }
        }
    }
    // Extra bytes count toward indexBufferSize, so a test can make the index buffer larger than
    // the triangles need.
    indices.insert(indices.end(), spec.extraIndexBytes.begin(), spec.extraIndexBytes.end());

    // The data group is buffer0, buffer1 and the indices back to back, starting at at.data, where
    // the first layout points.
    at.data = body.size();
    body.insert(body.end(), buffer0.begin(), buffer0.end());
    body.insert(body.end(), buffer1.begin(), buffer1.end());
    body.insert(body.end(), indices.begin(), indices.end());
    built.buffer0Size = static_cast<std::int32_t>(buffer0.size());
    built.buffer1Size = static_cast<std::int32_t>(buffer1.size());
    built.indexBufferSize = static_cast<std::int32_t>(indices.size());

    MeshMetadataSpec& metadata = built.metadataSpec;
    metadata.skeletonId = spec.skeletonId;
    // At least one layout is made, and the first holds the real data. The last becomes
    // trailingLayout, so with a layoutCount of 1 or less, layouts ends empty and trailingLayout
    // holds the real data.
    std::vector<MeshLayoutWords> layouts(static_cast<std::size_t>(std::max(spec.layoutCount, 1)));
    layouts[0] = MakeMeshLayout(static_cast<std::int32_t>(at.data), built.buffer0Size, built.buffer1Size,
                                built.indexBufferSize);
    metadata.trailingLayout = layouts.back();
    layouts.pop_back();
    metadata.layouts = std::move(layouts);
    built.metadata = BuildMeshMetadataRecord(metadata);
    return built;
}

// Position, normal and UV, then bone indices and weights when skinned: the same order in which
// ToVertexSpec fills in values.
std::vector<MeshAttributeSpec> StandardLayout(bool skinned) {
    std::vector<MeshAttributeSpec> layout = {
        {.type = AttributeType::Int16x4, .usage = AttributeUsage::Position},
        {.type = AttributeType::UInt32, .usage = AttributeUsage::Normal},
        {.type = AttributeType::Int16x2, .usage = AttributeUsage::UV},
    };
    if (skinned) {
        layout.push_back({.type = AttributeType::UInt8x4, .usage = AttributeUsage::BoneIndices});
        layout.push_back({.type = AttributeType::UInt8x4, .usage = AttributeUsage::BoneWeights});
    }
    return layout;
}

// Each value is four doubles with the unused components zero; the packed normal goes whole into
// the first component.
MeshVertexSpec ToVertexSpec(const StandardVertex& vertex, bool skinned) {
    MeshVertexSpec spec;
    const auto& p = vertex.position;
    spec.values.push_back({double(p[0]), double(p[1]), double(p[2]), double(p[3])});
    spec.values.push_back({double(vertex.normal), 0, 0, 0});
    spec.values.push_back({double(vertex.uv[0]), double(vertex.uv[1]), 0, 0});
    if (skinned) {
        const auto& b = vertex.bones;
        const auto& w = vertex.weights;
        spec.values.push_back({double(b[0]), double(b[1]), double(b[2]), double(b[3])});
        spec.values.push_back({double(w[0]), double(w[1]), double(w[2]), double(w[3])});
    }
    return spec;
}

int AddMeshFile(ArchiveBuilder& archive, int directory, std::string name, const BuiltMeshBody& mesh,
                std::optional<std::uint64_t> resourceId, FileOptions options) {
    // The resource record, when given, goes before the mesh metadata; options is a copy, so the
    // caller's list stays unchanged.
    if (resourceId) options.metadata.push_back(ResourceRecord(*resourceId));
    options.metadata.push_back(MetadataRecord{"rend::MeshMetadata", mesh.metadata});
    return archive.AddFile(directory, std::move(name), mesh.body, options);
}

int AddResourceFile(ArchiveBuilder& archive, int directory, std::string name, std::span<const std::uint8_t> content,
                    std::uint64_t id, FileOptions options) {
    options.metadata.push_back(ResourceRecord(id));
    return archive.AddFile(directory, std::move(name), content, options);
}

}  // namespace Sorvane::Testing
