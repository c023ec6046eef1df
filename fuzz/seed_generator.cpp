// make_fuzz_seeds <directory>: writes a small seed corpus for every fuzz
// target into <directory>/<target>/, made with the same builders the tests use.
#include "support/archive_builder.h"
#include "support/mesh_body_builder.h"
#include "support/resource_builder.h"
#include "support/temp_directory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Sorvane::Testing;
namespace fs = std::filesystem;

class Corpus {
public:
    // Each target's seeds go into their own subdirectory of the root, which is created here,
    // parents included.
    Corpus(fs::path root, std::string target) : directory_(std::move(root) / std::move(target)) {
        fs::create_directories(directory_);
    }
    // An existing seed of the same name is overwritten; a failed write throws, and main turns that
    // into exit code 1.
    void Add(const std::string& name, const Platform::Bytes& bytes) const {
        std::ofstream out(directory_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write seed " + name);
    }

private:
    fs::path directory_;
};

Platform::Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty byte array.
    return Platform::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// UInt32 length of the first part, the first part, then the second.
Platform::Bytes Prefixed(const Platform::Bytes& first, const Platform::Bytes& second) {
    // The layout SplitPrefixed takes apart: a little-endian length, then both parts back to back.
    Platform::Bytes bytes;
    LittleEndian::Append(bytes, static_cast<std::uint32_t>(first.size()));
    LittleEndian::AppendBytes(bytes, first);
    LittleEndian::AppendBytes(bytes, second);
    return bytes;
}

// UV is the position divided by 8, so x = -1000 gives u = -125; the weights 200 and 55 add up to
// 255 over bones 0 and 1.
StandardVertex Vertex(std::int16_t x, std::int16_t y, std::int16_t z) {
    StandardVertex vertex;
    vertex.position = {x, y, z, 1000};
    vertex.normal = 700;
    vertex.uv = {static_cast<std::int16_t>(x / 8), static_cast<std::int16_t>(y / 8)};
    vertex.bones = {0, 1, 0, 0};
    vertex.weights = {200, 55, 0, 0};
    return vertex;
}

// Four corners at ±1000 on z = 0, cut into two triangles on level 0 that differ in index size and
// material, plus a third part on level 1.
BuiltMeshBody SkinnedQuad(std::uint64_t skeletonId) {
    MeshBodySpec spec;
    // The skeleton id is a parameter so the mount seed can point the quad at its archive's
    // skeleton while the body seed uses 0.
    spec.skeletonId = skeletonId;
    spec.boneTables = {{0, 1}};
    spec.nameGroups = {{"joint"}};
    spec.skippedBlocks = {{.n = 2, .m = 1}};
    spec.extraBlockLength = 2;
    spec.placementSkippedWords = 1;
    spec.center = {0, 0, 0.5f};
    spec.positionScale = 2;
    spec.materialIds = {0x6001, 0x6002};
    spec.materialNotes = {"lod"};
    spec.vertexLayout = StandardLayout(true);
    for (const auto& [x, y] : {std::pair{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}}) {
        spec.vertices.push_back(ToVertexSpec(Vertex(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0), true));
    }
    MeshPartSpec front;
    front.triangles = {{0, 1, 2}};
    MeshPartSpec back;
    back.triangles = {{0, 2, 3}};
    // Only this part has a 4-byte index size, so both index sizes appear in one body.
    back.indexSize = 4;
    back.materialIndex = 1;
    MeshPartSpec otherLevel;
    otherLevel.lodIndex = 1;
    otherLevel.triangles = {{0, 1, 2}};
    spec.parts = {front, back, otherLevel};
    spec.layoutCount = 2;
    return BuildMeshBody(spec);
}

BuiltMeshBody PlainTriangle() {
    MeshBodySpec spec;
    // The default skipped blocks are cleared, so this body has none.
    spec.skippedBlocks.clear();
    spec.materialIds = {0x6001};
    spec.vertexLayout = StandardLayout(false);
    for (int i = 0; i < 3; ++i) {
        spec.vertices.push_back(ToVertexSpec(Vertex(static_cast<std::int16_t>(i * 100), 7, -3), false));
    }
    MeshPartSpec part;
    // The second triangle repeats an index, giving a degenerate triangle.
    part.triangles = {{0, 1, 2}, {2, 1, 1}};
    spec.parts = {part};
    return BuildMeshBody(spec);
}

// A body whose part lays attributes of every type code over both buffers.
BuiltMeshBody EveryAttributeType() {
    MeshBodySpec spec;
    spec.materialIds = {1};
    spec.boneTables = {{3, 4, 5, 6, 7}};
    // The first five attributes give the usages the model building looks for; the loop below adds
    // one more attribute for each type code.
    std::vector<MeshAttributeSpec> layout = {
        {.type = AttributeType::Int16x4, .usage = AttributeUsage::Position},
        {.type = AttributeType::UInt16x4, .usage = AttributeUsage::Normal, .bufferByte = 0},
        {.type = AttributeType::Int16x2, .usage = AttributeUsage::UV},
        {.type = AttributeType::UInt8x4, .usage = AttributeUsage::BoneIndices},
        {.type = AttributeType::Bgra8UNorm, .usage = AttributeUsage::BoneWeights},
    };
    for (std::uint8_t type = 0; type < Sorvane::AssetParsers::AttributeTypeCount; ++type) {
        // Usage 9 is none of the five above; even type codes go to buffer byte 0 and odd ones to
        // 1, so both vertex buffers are filled.
        layout.push_back({.type = AttributeType{type}, .usage = AttributeUsage{9}, .bufferByte = static_cast<std::uint8_t>(type % 2)});
    }
    spec.vertexLayout = layout;
    MeshVertexSpec vertex;
    // Every attribute of both vertices gets the values 1 to 4, and the one triangle uses vertex 0
    // twice.
    for (std::size_t i = 0; i < layout.size(); ++i) vertex.values.push_back({1, 2, 3, 4});
    spec.vertices = {vertex, vertex};
    MeshPartSpec part;
    part.triangles = {{0, 1, 0}};
    spec.parts = {part};
    return BuildMeshBody(spec);
}

SkeletonResourceLayout ThreeBones() {
    SkeletonResourceSpec spec;
    // A chain: root has parent -1, spine hangs from root and head from spine.
    spec.bones = {
        {.translation = {0, 0, 0, 0}, .parent = -1, .id = 100},
        {.translation = {0, 0, 0.5f, 0}, .parent = 0, .id = 101},
        {.translation = {0, 0.25f, 0.4f, 1}, .parent = 1, .id = 102},
    };
    spec.names = {"root", "spine", "head"};
    return BuildSkeletonResource(spec);
}

void WriteMountSeeds(const fs::path& root) {
    // Mounting and converting take the same archives.
    const Corpus corpus(root, "mount_toc");
    const Corpus convert(root, "convert");
    // Builds each archive in its own temporary directory: fill adds the content, image may edit
    // the table before it is written, and the same prefixed bytes go to both corpora.
    const auto archive = [&](const std::string& name, auto&& fill, auto&& image) {
        const TempDirectory directory;
        ArchiveBuilder builder(directory.Path(), "fuzz.rmdtoc");
        const int pack = builder.AddPack("fuzz.pack");
        fill(builder, pack);
        // Taken after fill, so the edits made by image see every file and directory that was
        // added.
        TocImage toc = builder.Image();
        image(toc);
        builder.Write(toc);
        const Platform::Bytes input = Prefixed(ReadAll(builder.TocPath()), ReadAll(builder.PackPath(pack)));
        corpus.Add(name, input);
        convert.Add(name, input);
    };
    const auto asIs = [](TocImage&) {};

    // An archive with no files at all.
    archive("empty", [](ArchiveBuilder&, int) {}, asIs);
    archive("meshes_skeleton_materials", [](ArchiveBuilder& builder, int pack) {
        const int characters = builder.AddDirectory("characters");
        const int hero = builder.AddDirectory("hero.v2", characters);
        const int materials = builder.AddDirectory("materials");
        // The skeleton id 0x5000 and the material ids 0x6001 and 0x6002 match the skeleton and
        // material files added beside the mesh, so they can be found from it.
        const BuiltMeshBody quad = SkinnedQuad(0x5000);
        FileOptions compressed;
        // The quad body is cut into 128-byte chunks of the LZ4 and Stored kinds in the one pack.
        compressed.chunks = SplitIntoChunks(quad.body.size(), 128, {BufferKind::LZ4, BufferKind::Stored}, {pack});
        AddMeshFile(builder, hero, "hero.binfbx", quad, 0x7000, compressed);
        AddResourceFile(builder, hero, "hero.skeleton", ThreeBones().bytes, 0x5000);
        AddMeshFile(builder, characters, "triangle.binfbx", PlainTriangle());
        const Platform::Bytes material = {'p', 'b', 'r'};
        AddResourceFile(builder, materials, "skin.material", material, 0x6001);
        AddResourceFile(builder, materials, "cloth.material", material, 0x6002);
        FileOptions indexed;
        // Added without the mesh or resource helpers; its only metadata is a resource record with
        // id 9.
        indexed.metadata = {ResourceRecord(9)};
        builder.AddFile(ArchiveBuilder::NoParent, "unlisted.bin", material, indexed);
    }, asIs);
    archive("body_in_lz4_chunks", [](ArchiveBuilder& builder, int) {
        const int a = builder.AddDirectory("a");
        const int b = builder.AddDirectory("b", a);
        const Platform::Bytes content(300, 0x41);
        FileOptions compressed;
        // 300 bytes of one value in 100-byte LZ4 chunks.
        compressed.chunks = SplitIntoChunks(content.size(), 100, {BufferKind::LZ4});
        builder.AddFile(b, "repeat.bin", content, compressed);
        FileOptions zeroTail;
        // The file claims 400 bytes while its content holds 300.
        zeroTail.size = 400;
        builder.AddFile(a, "zero_tail.bin", content, zeroTail);
    }, [](TocImage& toc) {
        // The table body itself is also cut, into 64-byte chunks of both kinds.
        toc.bodyChunks = SplitIntoChunks(toc.body.size(), 64, {BufferKind::LZ4, BufferKind::Stored});
    });
}

void WriteRecordSeeds(const fs::path& root) {
    const Corpus buffers(root, "unpack_buffer_info");
    // Two records back to back in one list; the second carries a large negative value.
    Platform::Bytes list = EncodeBufferRecord(0x00, 2, 4096, 64);
    const Platform::Bytes lz4 = EncodeBufferRecord(0x10, 255, -(std::int64_t{1} << 39), 1 << 20, 1000, 7);
    list.insert(list.end(), lz4.begin(), lz4.end());
    buffers.Add("stored_then_lz4", list);
    buffers.Add("unsupported_kind", EncodeBufferRecord(0x11, 0, 0, 0));
    // The first 12 bytes of the list, so the first record is cut before its end.
    buffers.Add("stored_cut_short", Platform::Bytes(list.begin(), list.begin() + 12));

    const Corpus metadata(root, "metadata");
    const BuiltMeshBody quad = SkinnedQuad(0x5000);
    Platform::Bytes data = ResourceMetadataBytes(0x1234);
    // Entry bounds are 16-bit, so the resource record and the mesh metadata after it must stay
    // below 65536 bytes.
    const auto resourceEnd = static_cast<std::uint16_t>(data.size());
    data.insert(data.end(), quad.metadata.begin(), quad.metadata.end());
    // Class index 2 has an empty range; index 0 covers the resource record and index 1 the mesh
    // metadata after it.
    const MetadataEntrySpec entries[] = {
        {.classIndex = 2, .start = 0, .end = 0},
        {.classIndex = 0, .start = 0, .end = resourceEnd},
        {.classIndex = 1, .start = resourceEnd, .end = static_cast<std::uint16_t>(data.size())},
    };
    metadata.Add("resource_and_mesh", EncodeMetadataBlock(entries, data));
    // A block with no entries and no data.
    metadata.Add("no_entries", EncodeMetadataBlock({}, {}));

    const Corpus mesh(root, "mesh_metadata");
    mesh.Add("skinned_two_levels", quad.metadata);
    MeshMetadataSpec blocks;
    blocks.skeletonId = 42;
    blocks.blockD = {1, 2, 3};
    blocks.blockE = {4, 5};
    blocks.layouts = {MakeMeshLayout(100, 10, 20, 30)};
    blocks.flagBytes = {1, 2, 0};
    mesh.Add("blocks_and_flags", BuildMeshMetadataRecord(blocks));
    // A record built from the default spec.
    mesh.Add("minimal", BuildMeshMetadataRecord({}));
}

void WriteResourceSeeds(const fs::path& root) {
    const Corpus bodies(root, "mesh_body");
    // Each body seed puts its metadata record before the body, in the length-prefixed form the
    // mesh_body target splits.
    for (const auto& [name, built] : {std::pair{"skinned_quad", SkinnedQuad(0)}, {"plain_triangle", PlainTriangle()},
                                      {"every_attribute_type", EveryAttributeType()}}) {
        bodies.Add(name, Prefixed(built.metadata, built.body));
    }

    const Corpus skeletons(root, "skeleton");
    skeletons.Add("three_bones", ThreeBones().bytes);
    SkeletonResourceSpec extra;
    // The first bone's parent is a later bone, the last id is the largest UInt32, and there are
    // five slots for three bones with one name.
    extra.bones = {{.parent = 2, .id = 7}, {.parent = -1, .id = 8}, {.parent = 1, .id = 4294967295u}};
    extra.slotCount = 5;
    extra.names = {"child"};
    extra.dataSizeExtra = 9;
    skeletons.Add("later_parents_extra_slots", BuildSkeletonResource(extra).bytes);
    // A resource built from the default spec.
    skeletons.Add("empty", BuildSkeletonResource({}).bytes);
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is taken; anything else is a usage error with exit code 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <directory>\n");
        return 2;
    }
    // A failure in any writer stops the run; seeds written before it stay on disk.
    try {
        const fs::path root = argv[1];
        WriteMountSeeds(root);
        WriteRecordSeeds(root);
        WriteResourceSeeds(root);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
