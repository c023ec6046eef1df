// Model building from bodies laid out by the test builder: decoded vertices
// numbered in order of first use, influences through the first bone table,
// materials, the failures of a part, and where the ".cast" file goes.
#include "mesh_test_support.h"

#include "io/virtual_directory.h"
#include "io/virtual_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "resources/mesh_resource.h"
#include "resources/part_building.h"
#include "support/memory_file.h"
#include "support/standard_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Sorvane::Testing {
namespace {

using Ostrel::Graphics3D::BoneInfluence;
using Ostrel::Graphics3D::Face;
using Ostrel::Graphics3D::Mesh;
using Ostrel::Graphics3D::Model;

// These are the unit factors for 16-bit positions and 12-bit UVs: 32767 decodes to 1 before
// scaling, and a UV of 4095 decodes to 1.0.
const float K16 = 1.0f / 32767.0f;
const float K12 = 1.0f / 4095.0f;

// The test builder's body bytes go through ReadBody and ReadBuffers in turn, as the converter
// reads them, and then through BuildModel. The count of built levels is discarded.
std::unique_ptr<Model> Build(const MeshBodySpec& spec) {
    const BuiltMeshBody built = BuildMeshBody(spec);
    Resources::MeshBuffers buffers;
    const Resources::MeshBody body = ReadBodyBytes(built.body, LayoutsOf(built), RecordingEvents().events, &buffers);
    return Resources::BuildModel(body, buffers);
}

// A vertex whose position X is its own number, so that an output vertex
// shows which index it was decoded from.
StandardVertex Numbered(int index) {
    StandardVertex vertex;
    vertex.position = {static_cast<std::int16_t>(index), 0, 0, 0};
    return vertex;
}

MeshBodySpec NumberedSpec(int vertices, bool skinned = false) {
    MeshBodySpec spec;
    spec.materialIds = {1};
    spec.vertexLayout = StandardLayout(skinned);
    for (int i = 0; i < vertices; ++i) spec.vertices.push_back(ToVertexSpec(Numbered(i), skinned));
    return spec;
}

// The index each output vertex of the mesh was decoded from.
std::vector<int> SourceIndices(const Mesh& mesh, float scale = 1.0f) {
    std::vector<int> indices;
    // Only the first Count() elements are taken from Elements().
    for (const Ostrel::Vector3& p : mesh.Positions.Elements().first(static_cast<std::size_t>(mesh.Positions.Count()))) {
        indices.push_back(static_cast<int>(std::lround(p.X / 100.0f / scale / K16)));
    }
    return indices;
}

std::vector<Face> FacesOf(const Mesh& mesh) {
    const auto faces = mesh.Faces.Elements().first(static_cast<std::size_t>(mesh.Faces.Count()));
    return {faces.begin(), faces.end()};
}

TEST(ModelBuilding, DecodesEachVertexOnceScaledCentredAndInCentimetres) {
    MeshBodySpec spec;
    spec.materialIds = {1};
    spec.positionScale = 2;
    spec.center = {0, 0, 1};
    spec.vertexLayout = StandardLayout(false);
    StandardVertex v0;
    v0.position = {32767, 0, 0, 0};
    v0.normal = 1023;
    v0.uv = {4095, 2048};
    StandardVertex v1;
    v1.position = {-32768, 100, -7, 32767};
    v1.normal = 1023;
    spec.vertices = {ToVertexSpec(v0, false), ToVertexSpec(v1, false)};
    MeshPartSpec part;
    part.triangles = {{0, 1, 0}};
    spec.parts = {part};

    const auto model = Build(spec);
    EXPECT_EQ(model->Name, u"vek");
    ASSERT_EQ(model->Meshes.size(), 1u);
    const Mesh& mesh = *model->Meshes[0];
    ASSERT_EQ(mesh.Positions.Count(), 3) << "0 is named twice in a new triangle: emitted twice";
    // 32767 × K16 is 1, times the scale of 2 gives 2, and times 100 gives 200. Z is the centre's 1
    // × 100.
    EXPECT_EQ(mesh.Positions[0], (Ostrel::Vector3{200, 0, 100}));
    const float x = -32768.0f * K16 * 2.0f * 100.0f;
    const float y = 100.0f * K16 * 2.0f * 100.0f;
    const float z = (-7.0f * K16 * 2.0f + 1.0f) * 100.0f;
    EXPECT_EQ(mesh.Positions[1], (Ostrel::Vector3{x, y, z}));
    EXPECT_EQ(mesh.Normals[0], (Ostrel::Vector3{0, 1, 0}));
    EXPECT_EQ(mesh.Normals[1], (Ostrel::Vector3{0, 0, -1})) << "x = 1, y = 1 folds onto -z";
    // A U of 4095 reads as exactly 1.0 and a V of 2048 as 2048/4095; the 12-bit factor differs
    // from the 16-bit one used for positions.
    EXPECT_EQ(mesh.UVLayers[0], (Ostrel::Vector2{1.0f, 2048.0f * K12}));
    EXPECT_EQ(mesh.UVLayers.Dimension(), 1);
    EXPECT_EQ(mesh.Tangents.Count(), 0);
    // The third output vertex is the second copy of source vertex 0, so it decodes identically.
    EXPECT_EQ(mesh.Positions[2], mesh.Positions[0]);
    EXPECT_EQ(FacesOf(mesh), (std::vector<Face>{{0, 1, 2}}));
}

TEST(ModelBuilding, NumbersVerticesInOrderOfFirstUse) {
    MeshBodySpec spec = NumberedSpec(9);
    MeshPartSpec part;
    // 5 named twice in a new triangle is emitted twice; later triangles use the later copy.
    part.triangles = {{5, 5, 7}, {5, 8, 5}, {7, 2, 8}};
    part.vertexCount = 9;
    spec.parts = {part};
    const auto model = Build(spec);
    const Mesh& mesh = *model->Meshes[0];
    // {5,5,7} emits 5 twice as 0 and 1, and 7 as 2. {5,8,5} reuses the later copy 1 on both sides
    // and adds 8 as 3, giving {1,3,1}. {7,2,8} adds only 2, as 4, giving {2,4,3}.
    EXPECT_EQ(SourceIndices(mesh), (std::vector<int>{5, 5, 7, 8, 2}));
    EXPECT_EQ(FacesOf(mesh), (std::vector<Face>{{0, 1, 2}, {1, 3, 1}, {2, 4, 3}}));
    EXPECT_EQ(mesh.Normals.Count(), 5);
    EXPECT_EQ(mesh.UVLayers.Count(), 5);
}

TEST(ModelBuilding, PartsReadTheSharedBuffersAndTheIndicesInTurn) {
    MeshBodySpec spec = NumberedSpec(4);
    // Material IDs 1 and 1 are both kept, so the materials are named m1, m2, m1 by position, not
    // by ID.
    spec.materialIds = {1, 2, 1};
    MeshPartSpec first;
    first.triangles = {{0, 1, 2}};
    first.materialIndex = 2;
    MeshPartSpec empty;  // no triangles: no vertex, no index consumed, still a material
    empty.vertexCount = 4;
    MeshPartSpec other;
    other.lodIndex = 1;  // read and dropped; its triangles are not in the index buffer
    MeshPartSpec wide;
    wide.triangles = {{3, 0, 3}};
    wide.indexSize = 4;
    wide.materialIndex = 1;
    spec.parts = {first, empty, other, wide};
    const auto model = Build(spec);

    ASSERT_EQ(model->Materials.size(), 3u);
    EXPECT_EQ(model->Materials[0]->Name, u"m1");
    EXPECT_EQ(model->Materials[1]->Name, u"m2");
    EXPECT_EQ(model->Materials[2]->Name, u"m1");
    ASSERT_EQ(model->Meshes.size(), 3u);
    const auto materialOf = [&](std::size_t mesh) {
        const auto& materials = model->Meshes[mesh]->Materials;
        EXPECT_EQ(materials.size(), 1u);
        return materials.empty() ? nullptr : materials[0];
    };
    // Each mesh's material is chosen by index into the model's list: part first uses 2, the empty
    // part the default 0, and wide uses 1. The LOD 1 part makes no mesh.
    EXPECT_EQ(materialOf(0), model->Materials[2].get());
    EXPECT_EQ(materialOf(1), model->Materials[0].get());
    EXPECT_EQ(materialOf(2), model->Materials[1].get());

    EXPECT_EQ(SourceIndices(*model->Meshes[0]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(model->Meshes[1]->Positions.Count(), 0);
    EXPECT_EQ(model->Meshes[1]->Faces.Count(), 0);
    // The wide part's triangle names 3 twice while it is new, so 3 is emitted twice; its 32-bit
    // indices follow the first part's 16-bit ones in the same index buffer.
    EXPECT_EQ(SourceIndices(*model->Meshes[2]), (std::vector<int>{3, 0, 3}));
    EXPECT_EQ(FacesOf(*model->Meshes[2]), (std::vector<Face>{{0, 1, 2}}));
}

TEST(ModelBuilding, OnlyAnIndexSizeOf4MeansThirtyTwoBitIndices) {
    // If 0, 2 or 8 were read as anything but 16-bit, the decoded indices would shift and the
    // source order 2, 1, 0 would change.
    for (const std::int32_t size : {0, 2, 4, 8}) {
        MeshBodySpec spec = NumberedSpec(3);
        MeshPartSpec part;
        part.triangles = {{2, 1, 0}, {0, 1, 2}};
        part.indexSize = size;
        spec.parts = {part};
        const auto model = Build(spec);
        EXPECT_EQ(SourceIndices(*model->Meshes[0]), (std::vector<int>{2, 1, 0})) << size;
    }
}

TEST(ModelBuilding, InfluencesMapBoneSlotsThroughTheFirstBoneTable) {
    MeshBodySpec spec = NumberedSpec(0, true);
    // The second table's 99 never appears in the output, so only the first table maps slots.
    spec.boneTables = {{10, 11, 12, 13}, {99}};
    StandardVertex vertex;
    vertex.bones = {1, 3, 0, 2};
    vertex.weights = {255, 0, 51, 0};
    spec.vertices = {ToVertexSpec(vertex, true)};
    MeshPartSpec part;
    part.triangles = {{0, 0, 0}};
    spec.parts = {part};
    const auto model = Build(spec);
    const auto& influences = model->Meshes[0]->Influences;
    EXPECT_EQ(influences.Dimension(), 16);
    // The single triangle {0,0,0} names the new vertex 0 three times, so three output vertices
    // carry the same influences.
    EXPECT_EQ(influences.VertexCount(), 3);
    // Slots 1, 3, 0, 2 map through {10, 11, 12, 13} to 11, 13, 10, 12. Weights are divided by 255,
    // so 255 gives 1.0 and 51 gives 0.2. Zero weights still fill their slots.
    const std::vector<BoneInfluence> expected = {{11, 1.0f}, {13, 0.0f}, {10, 51.0f / 255.0f}, {12, 0.0f}};
    for (int v = 0; v < 3; ++v) {
        for (int s = 0; s < 16; ++s) {
            EXPECT_EQ(influences[v * 16 + s], s < 4 ? expected[static_cast<std::size_t>(s)] : BoneInfluence{})
                << "vertex " << v << " slot " << s;
        }
    }
}

TEST(ModelBuilding, EachWeightAttributePairsWithTheBoneAttributeOfItsRank) {
    MeshBodySpec spec;
    spec.materialIds = {1};
    spec.boneTables = {{0, 1, 2, 3, 4, 5, 6, 7}};
    spec.vertexLayout = StandardLayout(true);
    spec.vertexLayout.push_back({.type = AttributeType::UInt8x4, .usage = AttributeUsage::BoneIndices});
    spec.vertexLayout.push_back({.type = AttributeType::UInt8x4, .usage = AttributeUsage::BoneWeights});
    MeshVertexSpec vertex = ToVertexSpec({.bones = {0, 1, 2, 3}, .weights = {1, 2, 3, 4}}, true);
    vertex.values.push_back({4, 5, 6, 7});
    vertex.values.push_back({5, 6, 7, 8});
    spec.vertices = {vertex};
    MeshPartSpec part;
    part.triangles = {{0, 0, 0}};
    spec.parts = {part};
    const auto model = Build(spec);
    const auto& influences = model->Meshes[0]->Influences;
    // The first pair gives bones 0 to 3 with weights 1 to 4, and the second pair gives bones 4 to
    // 7 with weights 5 to 8. The table maps slot s to bone s, so slot s holds (s + 1)/255. The
    // ninth slot stays empty.
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(influences[s], (BoneInfluence{s, static_cast<float>(s + 1) / 255.0f})) << s;
    }
    EXPECT_EQ(influences[8], BoneInfluence{});
}

TEST(ModelBuilding, PartsWithoutWeightsHaveAnEmptyInfluenceStore) {
    MeshBodySpec spec = NumberedSpec(2);
    // Bone slots alone are not read.
    spec.vertexLayout.push_back({.type = AttributeType::UInt8x4, .usage = AttributeUsage::BoneIndices});
    for (auto& vertex : spec.vertices) vertex.values.push_back({9, 9, 9, 9});
    MeshPartSpec part;
    part.triangles = {{0, 1, 0}};
    spec.parts = {part};
    const auto model = Build(spec);
    EXPECT_EQ(model->Meshes[0]->Influences.Count(), 0);
    // An empty store still has 16 slots per vertex.
    EXPECT_EQ(model->Meshes[0]->Influences.Dimension(), 16);
}

TEST(ModelBuilding, ALevelWithoutPartsStillMakesAModelWithItsMaterials) {
    MeshBodySpec spec;
    spec.materialIds = {4, 5};
    MeshPartSpec other;
    other.lodIndex = 2;
    spec.parts = {other};
    // The LOD 2 part is dropped, so no mesh is made, but both material IDs still become materials.
    const auto model = Build(spec);
    EXPECT_TRUE(model->Meshes.empty());
    EXPECT_EQ(model->Materials.size(), 2u);
}

// A claimed vertex count far beyond what the triangles can name needs no
// table of that size: the part converts as any other.
TEST(ModelBuilding, HugeVertexCountsConvertWithoutATableOfThatSize) {
    MeshBodySpec spec = NumberedSpec(3);
    MeshPartSpec part;
    part.triangles = {{2, 0, 1}};
    part.indexSize = 4;
    part.vertexCount = 0x7FFFFFFF;
    spec.parts = {part, part};
    const auto model = Build(spec);
    EXPECT_EQ(SourceIndices(*model->Meshes[1]), (std::vector<int>{2, 0, 1}));

    // This index equals the claimed vertex count, so it fails the per-part table check; the first
    // part's failure stops the whole build.
    spec.parts[0].triangles = {{2, 0, 0x7FFFFFFF}};
    EXPECT_THROW_MSG(Build(spec), Platform::IndexOutOfRangeException, "Index was outside the bounds of the array.");
}

// The standard skinned layout with the bone attributes laid out but not decoded.
std::vector<MeshAttributeSpec> UnskinnedView() {
    std::vector<MeshAttributeSpec> layout = StandardLayout(true);
    layout[3].usage = AttributeUsage{7};
    layout[4].usage = AttributeUsage{8};
    return layout;
}

TEST(ModelBuilding, RejectsPartsItCannotBuild) {
    struct Case {
        std::string name;
        std::function<void(MeshBodySpec&, MeshPartSpec&)> change;
        Thrown error;
    };
    const std::vector<Case> cases = {
        {"no UV descriptor",
         [](MeshBodySpec&, MeshPartSpec& p) { (*p.attributes)[2].usage = AttributeUsage{9}; },
         {"System.InvalidOperationException", "Sequence contains no matching element"}},
        {"material index outside the materials", [](MeshBodySpec&, MeshPartSpec& p) { p.materialIndex = 1; },
         Expected::ListIndex},
        {"negative material index", [](MeshBodySpec&, MeshPartSpec& p) { p.materialIndex = -1; }, Expected::ListIndex},
        {"index at the vertex count", [](MeshBodySpec&, MeshPartSpec& p) { p.vertexCount = 2; }, Expected::ArrayIndex},
        {"negative index",
         [](MeshBodySpec&, MeshPartSpec& p) {
             // With 4-byte indices, the -1 reaches the converter as a negative 32-bit index.
             p.indexSize = 4;
             p.triangles[0][1] = -1;
         },
         Expected::ArrayIndex},
        {"negative vertex count",
         [](MeshBodySpec&, MeshPartSpec& p) { p.vertexCount = -1; },
         Expected::Overflow},
        {"too few indices",
         [](MeshBodySpec&, MeshPartSpec& p) { p.faceCount = 2; },
         {"System.ArgumentOutOfRangeException",
          "Specified argument was out of the range of valid values. (Parameter 'length')"}},
        {"vertex outside its buffer",
         [](MeshBodySpec&, MeshPartSpec& p) {
             // Index 40 lies within the claimed count of 41 but past the three vertices in the
             // buffer, so the error comes from reading the buffer rather than from the index
             // table.
             p.triangles[0][0] = 40;
             p.vertexCount = 41;
         },
         {"System.ArgumentOutOfRangeException", "Specified argument was out of the range of valid values."}},
        {"weights without bone table",
         [](MeshBodySpec& s, MeshPartSpec& p) {
             // The full skinned layout makes the part decode weights, and with no bone table the
             // first-table lookup fails.
             s.boneTables.clear();
             p.attributes = StandardLayout(true);
         },
         Expected::ListIndex},
        {"weights without bone slots",
         [](MeshBodySpec&, MeshPartSpec& p) { (*p.attributes)[4].usage = AttributeUsage::BoneWeights; }, Expected::ListIndex},
        {"bone slot outside the table",
         [](MeshBodySpec& s, MeshPartSpec& p) {
             s.boneTables = {{0, 1, 2}};  // the vertices name slot 3
             p.attributes = StandardLayout(true);
         },
         Expected::ListIndex},
    };
    // Each case changes one thing in this base: three vertices whose slot 3 has weight 255, one
    // triangle, and a view that does not decode the bone attributes.
    for (const Case& c : cases) {
        MeshBodySpec spec;
        spec.materialIds = {1};
        spec.boneTables = {{0, 1, 2, 3}};
        spec.vertexLayout = StandardLayout(true);
        spec.vertices.assign(3, ToVertexSpec({.bones = {3, 0, 0, 0}, .weights = {255, 0, 0, 0}}, true));
        MeshPartSpec part;
        part.triangles = {{0, 1, 2}};
        part.attributes = UnskinnedView();
        c.change(spec, part);
        spec.parts = {part};
        EXPECT_EQ(ThrownBy([&] { Build(spec); }), c.error) << c.name;
    }
}

// A body large enough that its vertices are built in several runs: two
// parts over shared buffers (16- and 32-bit indices), scattered and repeated
// indices, a normal in the second buffer, and two weight sets (colour and raw
// bytes). With a vertex count claim far beyond what the indices can name, the
// same body is built vertex by vertex; both ways must agree.
MeshBodySpec ScatteredSpec() {
    MeshBodySpec spec;
    spec.materialIds = {1, 2};
    spec.positionScale = 1.5f;
    spec.center = {0.25f, -2, 3};
    std::vector<std::int32_t> table(40);
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::int32_t>(100 + 3 * i);
    spec.boneTables = {table};
    spec.vertexLayout = {
        {.type = AttributeType::Int16x4, .usage = AttributeUsage::Position},
        {.type = AttributeType::UInt16x4, .usage = AttributeUsage::Normal, .bufferByte = 0},
        {.type = AttributeType::Int16x2, .usage = AttributeUsage::UV},
        {.type = AttributeType::UInt8x4, .usage = AttributeUsage::BoneIndices},
        {.type = AttributeType::Bgra8UNorm, .usage = AttributeUsage::BoneWeights},
        {.type = AttributeType::UInt8x4, .usage = AttributeUsage::BoneIndices, .bufferByte = 0},
        {.type = AttributeType::UInt8x4, .usage = AttributeUsage::BoneWeights, .bufferByte = 0},
    };
    // A fixed-seed linear congruential generator makes the body the same on every run. next(below)
    // returns the upper state bits modulo below.
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>((state >> 8) % below);
    };
    for (int i = 0; i < 700; ++i) {
        MeshVertexSpec vertex;
        // Positions and UVs span the full signed 16-bit range. The bone slots stay below 40, so
        // they all fall within the 40-entry table.
        vertex.values = {{next(65536) - 32768, next(65536) - 32768, next(65536) - 32768, next(65536) - 32768},
                         {next(65536), next(65536), 0, 0},
                         {next(65536) - 32768, next(65536) - 32768, 0, 0},
                         {next(40), next(40), next(40), next(40)},
                         {next(256), next(256), next(256), next(256)},
                         {next(40), next(40), next(40), next(40)},
                         {next(256), next(256), next(256), next(256)}};
        spec.vertices.push_back(vertex);
    }
    for (const std::int32_t indexSize : {2, 4}) {
        MeshPartSpec part;
        part.indexSize = indexSize;
        part.materialIndex = indexSize == 2 ? 0 : 1;
        // The first part claims more vertices than its buffers hold.
        if (indexSize == 2) part.vertexCount = 800;
        for (int t = 0; t < 500; ++t) {
            const auto a = static_cast<std::int32_t>(next(700));
            // Every seventh triangle repeats its first index, so the path where a new vertex is
            // named twice runs often.
            part.triangles.push_back({a, t % 7 == 0 ? a : static_cast<std::int32_t>(next(700)),
                                      static_cast<std::int32_t>(next(700))});
        }
        spec.parts.push_back(part);
    }
    return spec;
}

// The same body with vertex count claims that make the remap a map.
MeshBodySpec VertexByVertex(MeshBodySpec spec) {
    // 1 << 20 is 1048576, far more than the 700 vertices any index can name.
    for (MeshPartSpec& part : spec.parts) part.vertexCount = 1 << 20;
    return spec;
}

template <typename T>
void ExpectSameStore(const Ostrel::Graphics3D::MeshAttributeCollection<T>& runs,
                     const Ostrel::Graphics3D::MeshAttributeCollection<T>& single, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_EQ(runs.VertexCount(), single.VertexCount());
    ASSERT_EQ(runs.Dimension(), single.Dimension());
    const auto count = static_cast<std::size_t>(runs.Count());
    const auto a = runs.Elements().first(count), b = single.Elements().first(count);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
    const auto vertices = static_cast<std::size_t>(runs.VertexCount());
    const auto sa = runs.SlotCounts().first(vertices), sb = single.SlotCounts().first(vertices);
    EXPECT_TRUE(std::equal(sa.begin(), sa.end(), sb.begin()));
    // Version is compared as well, so the two ways must agree on it as on the data.
    EXPECT_EQ(runs.Version(), single.Version());
}

TEST(ModelBuilding, VerticesBuiltInRunsMatchThoseBuiltOneByOne) {
    const MeshBodySpec spec = ScatteredSpec();
    const auto runs = Build(spec);
    const auto single = Build(VertexByVertex(spec));
    ASSERT_EQ(runs->Meshes.size(), 2u);
    ASSERT_EQ(single->Meshes.size(), 2u);
    for (std::size_t m = 0; m < 2; ++m) {
        const Mesh& a = *runs->Meshes[m];
        const Mesh& b = *single->Meshes[m];
        // At least 300 output vertices per mesh ensure that the build really went through many
        // vertices.
        EXPECT_GT(a.Positions.VertexCount(), 300);
        ExpectSameStore(a.Positions, b.Positions, "positions");
        ExpectSameStore(a.Normals, b.Normals, "normals");
        ExpectSameStore(a.UVLayers, b.UVLayers, "UVs");
        ExpectSameStore(a.Influences, b.Influences, "influences");
        ExpectSameStore(a.Faces, b.Faces, "faces");
        EXPECT_EQ(a.Materials, std::vector<Ostrel::Graphics3D::Material*>{runs->Materials[m].get()});
    }
    // The first vertex fills 8 slots, 4 from each weight set, so both sets reached the output.
    EXPECT_EQ(runs->Meshes[0]->Influences.SlotCounts()[0], 8);
}

// A part that fails after hundreds of vertices were built in runs fails with
// the error it fails with when built vertex by vertex.
TEST(ModelBuilding, RejectsAFaultLateInAPartAsWhenBuiltOneByOne) {
    struct Case {
        std::string name;
        std::function<void(MeshBodySpec&)> change;
        Thrown error;
    };
    const std::vector<Case> cases = {
        {"bone slot outside the table in the second set",
         [](MeshBodySpec& s) {
             // Triangle 400 of part 0 now names 699, whose second-set slot 2 becomes 40, one past
             // the last entry of the 40-entry table.
             const std::int32_t late = s.parts[0].triangles[400][1];
             s.parts[0].triangles[400] = {late, 699, late};
             s.vertices[699].values[5][2] = 40;
         },
         Expected::ListIndex},
        {"vertex past the end of its buffer",
         [](MeshBodySpec& s) { s.parts[1].triangles[450][2] = 720; },
         {"System.ArgumentOutOfRangeException", "Specified argument was out of the range of valid values."}},
        {"index buffer ends inside the last part",
         [](MeshBodySpec& s) { s.parts[1].faceCount = 501; },
         {"System.ArgumentOutOfRangeException",
          "Specified argument was out of the range of valid values. (Parameter 'length')"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBodySpec spec = ScatteredSpec();
        // Vertex 699 is first named at the fault, never before it.
        for (MeshPartSpec& part : spec.parts) {
            for (auto& triangle : part.triangles) {
                for (std::int32_t& index : triangle) index = index == 699 ? 698 : index;
            }
        }
        c.change(spec);
        EXPECT_EQ(ThrownBy([&] { Build(spec); }), c.error);
        // Both ways must raise the same error for each case, not merely some error.
        EXPECT_EQ(ThrownBy([&] { Build(VertexByVertex(spec)); }), c.error);
    }
}

TEST(ModelBuilding, OutputDirectoryIsTheVirtualDirectoryBelowTheWorkingDirectory) {
    using Ostrel::IO::FileSystem::VirtualDirectory;
    const auto outputOf = [](std::vector<std::u16string> directories) {
        std::vector<std::unique_ptr<VirtualDirectory>> chain;
        for (auto& name : directories) {
            chain.push_back(std::make_unique<VirtualDirectory>(name));
            // Each directory is attached under the one before it, so the file ends up in the
            // innermost directory.
            if (chain.size() > 1) chain.back()->MoveTo(chain[chain.size() - 2].get());
        }
        MemoryFile file(u"x.binfbx");
        if (!chain.empty()) file.MoveTo(chain.back().get());
        std::string result;
        const Thrown error = ThrownBy([&] { result = Resources::OutputDirectoryFor(file); });
        // The file and then the directories, innermost first, are detached before the chain is
        // destroyed.
        file.MoveTo(nullptr);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->MoveTo(nullptr);
        return std::make_pair(result, error);
    };
    const std::string sep(1, Platform::Path::Separator);
    // A file in no directory goes to root_files.
    EXPECT_EQ(outputOf({}).first, "root_files");
    EXPECT_EQ(outputOf({u"d", u"e"}).first, "d" + sep + "e");
#ifdef _WIN32
    EXPECT_EQ(outputOf({u"..."}).second,
              (Thrown{"System.IO.IOException",
                      "The output directory '...' holds the part '...', which ends in a dot that Windows would drop."}));
#else
    EXPECT_EQ(outputOf({u"..."}).first, "...");
#endif
    // Both ".." and "." are rejected when they leave the path outside, or not below, the working
    // directory.
    EXPECT_EQ(outputOf({u"..", u"e"}).second,
              (Thrown{"System.IO.IOException",
                      "The output directory '.." + sep + "e' does not lie below the working directory."}));
    EXPECT_EQ(outputOf({u"d", u"."}).second,
              (Thrown{"System.IO.IOException",
                      "The output directory 'd" + sep + ".' does not lie below the working directory."}));
}

}  // namespace
}  // namespace Sorvane::Testing
