// The SEModel writer, byte for byte: header, bone names and records, mesh
// blocks with their index widths and zero fills, materials, and its errors.
#include "export/semodel/semodel_translator.h"

#include "support/byte_writer.h"
#include "platform/errors.h"
#include "scene_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace Sorvane::Testing;
using Ostrel::Vector3;
using Ostrel::Vector4;

// Runs the writer on a memory stream. Unlike the SEAnim writer, this one leaves the stream open.
Platform::Bytes WriteScene(Graphics3DObject& root) {
    Platform::MemoryStream stream;
    SEModel::SEModelTranslator().Write(stream, "out.semodel", Graphics3DScene(root));
    EXPECT_TRUE(stream.IsOpen());
    return stream.Data();
}

// Builds the expected 29-byte header. The three counts sit between fixed bytes that every test
// expects unchanged.
ByteWriter Header(std::int32_t bones, std::int32_t meshes, std::int32_t materials) {
    ByteWriter b;
    b.Raw("SEModel").U16(1).U16(0x14).U8(7).U8(7).U8(0x0F).I32(bones).I32(meshes).I32(materials).Zeros(3);
    return b;
}

// flags, parent, global position and rotation, local position and rotation, scale
void BoneRecord(ByteWriter& b, std::int32_t parent, Vector3 worldPosition, Vector4 worldRotation,
                Vector3 localPosition, Vector4 localRotation) {
    // Each record is 73 bytes. Scale is always written as one, whatever the bone holds.
    b.U8(0).I32(parent);
    b.V3(worldPosition.X, worldPosition.Y, worldPosition.Z);
    b.V4(worldRotation.X, worldRotation.Y, worldRotation.Z, worldRotation.W);
    b.V3(localPosition.X, localPosition.Y, localPosition.Z);
    b.V4(localRotation.X, localRotation.Y, localRotation.Z, localRotation.W);
    b.V3(1, 1, 1);
}

const Vector4 Identity{0, 0, 0, 1};

// Copies the last count bytes. The caller must make sure the buffer holds at least that many.
Platform::Bytes Tail(const Platform::Bytes& bytes, std::size_t count) {
    return Platform::Bytes(bytes.end() - static_cast<std::ptrdiff_t>(count), bytes.end());
}

TEST(SEModelTranslator, WritesAModelWithSkeletonMeshesAndMaterials) {
    ModelFixture fixture;
    // spine and head have no world transform set, so they are written with a zero position and an
    // identity rotation.
    ByteWriter b = Header(3, 2, 2);
    b.Str("root").Str("spine").Str("head");
    BoneRecord(b, -1, {0, 0, 1}, Identity, {0, 0, 1}, Identity);
    BoneRecord(b, 0, {}, Identity, {0, 0, 2}, {0, 0.5f, 0, 0.75f});
    BoneRecord(b, 1, {}, Identity, {0, 0.25f, 3}, Identity);

    // Mesh 0: one UV layer, two influence slots, 1-byte bone and face indices.
    b.U8(0).U8(1).U8(2).I32(3).I32(1);
    // The mesh header just before this holds flags, UV layer count, influence slots, vertex count
    // and face count. After it, positions, UVs, normals and colours each run over every vertex.
    b.V3(0, 0, 0).V3(1, 0, 0).V3(0, 1, 0);
    b.V2(0, 0).V2(1, 0).V2(0, 1);
    b.V3(0, 0, 1).V3(0, 0, 1).V3(0, 0, 1);
    b.Zeros(3 * 4);  // no colours
    // Weights are one bone-index-and-weight pair per slot per vertex. Vertex 0 filled only one
    // slot, so its second slot is zeros.
    b.U8(0).F32(1.0f).U8(0).F32(0);
    b.U8(1).F32(0.5f).U8(2).F32(0.5f);
    b.U8(2).F32(0.75f).U8(1).F32(0.25f);
    // Three vertices fit one-byte face indices.
    b.U8(0).U8(1).U8(2);
    // One int32 per mesh material, indexing the model's material list, so stone is 0.
    b.I32(0);

    // Mesh 1: two UV layers interleaved per vertex, no normals, no weights.
    b.U8(0).U8(2).U8(0).I32(4).I32(2);
    b.V3(0, 2, 0).V3(1, 2, 0).V3(2, 2, 0).V3(3, 2, 0);
    // Layers 0 and 1 of a vertex sit next to each other, in the order the store was filled.
    for (int i = 0; i < 8; ++i) b.V2(float(i), float(10 + i));
    // Mesh 1 has no normals and no colours, so both are zero-filled.
    b.Zeros(4 * 12).Zeros(4 * 4);
    b.U8(0).U8(1).U8(2).U8(2).U8(1).U8(3);
    // metal is model material 1 and stone is 0, written in the mesh's order.
    b.I32(1).I32(0);

    // Each material is written as its name, a byte 1, then three path strings. The diffuse and
    // normal maps fill the first two.
    b.Str("stone").U8(1).Str("stone_d.png").Str("stone_n.png").Str("");
    // Characters outside ASCII are written as '?'.
    b.Str("m?tal").U8(1).Str("").Str("").Str("");

    EXPECT_EQ(WriteScene(fixture.model), b.Bytes());
}

TEST(SEModelTranslator, WritesOnlyTheHeaderWithoutModelOrSkeleton) {
    Material material(u"alone");
    // With neither a model nor a skeleton in the scene, all counts are zero and nothing follows
    // the header.
    EXPECT_EQ(WriteScene(material), Header(0, 0, 0).Bytes());
}

TEST(SEModelTranslator, WritesBoneRecordsWithParentsByIdentity) {
    Skeletal::Skeleton skeleton(u"s");
    Skeletal::SkeletonBone outsider(u"a");
    AddBone(skeleton, u"a");
    auto& b = AddBone(skeleton, u"b");
    auto& secondA = AddBone(skeleton, u"a");
    auto& selfParent = AddBone(skeleton, u"\u00FCber");
    AddBone(skeleton, u"d", &outsider);
    b.MoveTo(&secondA);
    selfParent.MoveTo(&selfParent);
    // Parents are found by object, not by name. b's parent is the second "a" (index 2) and the
    // self-parented bone points to itself (3). d's parent lies outside the skeleton, so d gets -1
    // like the roots.
    secondA.RestTransform.WorldRotation = Ostrel::Quaternion{1, 0, 0, 0};

    ByteWriter expected = Header(5, 0, 0);
    expected.Str("a").Str("b").Str("a").Str("?ber").Str("d");
    BoneRecord(expected, -1, {}, Identity, {}, Identity);
    BoneRecord(expected, 2, {}, Identity, {}, Identity);
    BoneRecord(expected, -1, {}, {1, 0, 0, 0}, {}, Identity);
    BoneRecord(expected, 3, {}, Identity, {}, Identity);
    BoneRecord(expected, -1, {}, Identity, {}, Identity);
    EXPECT_EQ(WriteScene(skeleton), expected.Bytes());
}

// A model whose one mesh has n positions and one face; no materials anywhere,
// so the face is the file's last bytes.
TEST(SEModelTranslator, WidensFaceIndicesWithTheVertexCount) {
    const struct {
        std::int32_t vertices;
        Platform::Bytes face;
    } cases[] = {
        {255, {0x0D, 0x01, 0x02}},
        {256, {0x0D, 0x0C, 0x01, 0x00, 0x02, 0x00}},
        {65535, {0x0D, 0x0C, 0x01, 0x00, 0x02, 0x00}},
        {65536, {0x0D, 0x0C, 0x0B, 0x0A, 0x01, 0, 0, 0, 0x02, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Model model(u"vek");
        Mesh& mesh = AddMesh(model);
        for (std::int32_t i = 0; i < c.vertices; ++i) mesh.Positions.Add({});
        mesh.Faces.Add({0x0A0B0C0D, 1, 2});
        const Platform::Bytes written = WriteScene(model);
        // positions, one layer of zero UVs, zero normals, zero colours
        const std::size_t perVertex = 12 + 8 + 12 + 4;
        // The size is the 29 header bytes plus the 11-byte mesh header. No UVs were added, yet one
        // zero layer is written. Face indices take one byte up to 255 vertices, two up to 65535
        // and four beyond, little endian, each truncating 0x0A0B0C0D to its low bytes.
        EXPECT_EQ(written.size(), 29 + 11 + perVertex * std::size_t(c.vertices) + c.face.size()) << c.vertices;
        EXPECT_EQ(Tail(written, c.face.size()), c.face) << c.vertices;
    }
}

// One vertex with one influence; no faces or materials, so the weight ends the file.
TEST(SEModelTranslator, WidensBoneIndicesWithTheBoneCount) {
    const struct {
        std::int32_t bones;
        Platform::Bytes index;
    } cases[] = {
        {255, {0x01}},
        {256, {0x01, 0x02}},
        {65535, {0x01, 0x02}},
        {65536, {0x01, 0x02, 0x03, 0x00}},
    };
    for (const auto& c : cases) {
        Model model(u"vek");
        model.Skeleton = std::make_unique<Skeletal::Skeleton>(u"s");
        for (std::int32_t i = 0; i < c.bones; ++i) AddBone(*model.Skeleton, u"");
        Mesh& mesh = AddMesh(model);
        mesh.Positions.Add({});
        // The bone index 0x030201 is cut to the bone index width: 0x01 for up to 255 bones, 0x0201
        // up to 65535, and the full value beyond.
        mesh.Influences.Add({0x030201, 0.5f}, 0);
        const Platform::Bytes written = WriteScene(model);
        ByteWriter expected;
        expected.Raw(std::string(c.index.begin(), c.index.end())).F32(0.5f);
        EXPECT_EQ(Tail(written, expected.Size()), expected.Bytes()) << c.bones;
        // Each empty name plus its record takes 74 bytes. The third byte of the mesh header is the
        // influence slot count.
        EXPECT_EQ(written[29 + std::size_t(c.bones) * 74 + 2], 1) << "MaxInfluence, " << c.bones << " bones";
    }
}

TEST(SEModelTranslator, WritesColoursAsLowBitsOfScaledComponents) {
    Model model(u"vek");
    Mesh& mesh = AddMesh(model);
    mesh.Positions.Add({});
    mesh.Colours.Add({1.0f, 0.5f, 1.5f, -0.5f});
    const Platform::Bytes written = WriteScene(model);
    // Each component is scaled by 255 and truncated. So 0.5 gives 127, 1.5 gives 382 with low byte
    // 126, and -0.5 gives -127 with low byte 129.
    EXPECT_EQ(Tail(written, 4), (Platform::Bytes{255, 127, 126, 129}));

    Model saturated(u"vek");
    Mesh& other = AddMesh(saturated);
    other.Positions.Add({});
    other.Colours.Add({std::nanf(""), 1e10f, -1e10f, 0.999f});
    // Values out of range do not wrap. NaN gives 0, huge values saturate at 0xFF and 0x00, and
    // 0.999 truncates to 254.
    EXPECT_EQ(Tail(WriteScene(saturated), 4), (Platform::Bytes{0, 0xFF, 0x00, 254}));
}

TEST(SEModelTranslator, ZeroFillsStoresThatDoNotCoverEveryVertex) {
    Model model(u"vek");
    Mesh& mesh = AddMesh(model);
    for (int i = 0; i < 10; ++i) mesh.Positions.Add({float(i), 0, 0});
    for (int i = 0; i < 9; ++i) mesh.Normals.Add({1, 1, 1});
    mesh.Influences.Add({0, 1.0f}, 9);  // influences without a skeleton are dropped

    ByteWriter expected = Header(0, 1, 0);
    expected.U8(0).U8(1).U8(0).I32(10).I32(0);
    for (int i = 0; i < 10; ++i) expected.V3(float(i), 0, 0);
    // Nine normals cannot cover ten vertices, so the whole normal store is written as zeros rather
    // than nine values and a gap. UVs and colours were never set.
    expected.Zeros(10 * 8).Zeros(10 * 12).Zeros(10 * 4);
    EXPECT_EQ(WriteScene(model), expected.Bytes());
}

TEST(SEModelTranslator, WritesMaterialIndicesByIdentity) {
    Model model(u"vek");
    Material& stone = AddMaterial(model, u"stone");
    Material foreign(u"stone");  // same name, not the model's
    Mesh& mesh = AddMesh(model);
    // foreign shares stone's name but is not in the model.
    mesh.Materials = {&foreign, &stone, &stone};
    AddMesh(model);  // no materials: no indices

    ByteWriter expected = Header(0, 2, 1);
    // Mesh 0 writes three indices: -1 for foreign, then 0 twice for stone.
    expected.U8(0).U8(1).U8(0).I32(0).I32(0).I32(-1).I32(0).I32(0);
    // The second mesh has no materials and writes no indices.
    expected.U8(0).U8(1).U8(0).I32(0).I32(0);
    expected.Str("stone").U8(1).Str("").Str("").Str("");
    EXPECT_EQ(WriteScene(model), expected.Bytes());
}

TEST(SEModelTranslator, RejectsInfluencesCoveringFewerVerticesThanPositions) {
    Model model(u"vek");
    model.Skeleton = std::make_unique<Skeletal::Skeleton>(u"s");
    AddBone(*model.Skeleton, u"b");
    Mesh& mesh = AddMesh(model);
    for (int i = 0; i < 5; ++i) mesh.Positions.Add({});
    mesh.Influences.Add({1, 0.5f}, 0);  // room for 4 vertices of one slot

    Platform::MemoryStream stream;
    try {
        SEModel::SEModelTranslator().Write(stream, "", Graphics3DScene(model));
        FAIL();
    } catch (const Platform::IndexOutOfRangeException& e) {
        EXPECT_EQ(e.Message(), "Index was outside the bounds of the array.");
    }
    // Everything up to the last weight the store holds is written and flushed.
    ByteWriter expected = Header(1, 1, 0);
    expected.Str("b");
    BoneRecord(expected, -1, {}, Identity, {}, Identity);
    // The header, the bone and the zero-filled vertex stores are written before the weights.
    expected.U8(0).U8(1).U8(1).I32(5).I32(0);
    expected.Zeros(5 * 12).Zeros(5 * 8).Zeros(5 * 12).Zeros(5 * 4);
    // Vertex 0's weight and zeros for vertices 1 to 3 are written. Vertex 4 has no entry in the
    // store, and that throws. The stream stays open.
    expected.U8(1).F32(0.5f).U8(0).F32(0).U8(0).F32(0).U8(0).F32(0);
    EXPECT_EQ(stream.Data(), expected.Bytes());
    EXPECT_TRUE(stream.IsOpen());
}

TEST(SEModelTranslator, RejectsStreamThatCannotBeWritten) {
    Material material(u"m");
    // A stream built with false here refuses writes, so the writer throws before writing a byte.
    Platform::MemoryStream stream(Platform::Bytes{}, false);
    try {
        SEModel::SEModelTranslator().Write(stream, "", Graphics3DScene(material));
        FAIL();
    } catch (const Platform::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "Stream was not writable.");
    }
    EXPECT_EQ(stream.Length(), 0);
}

}  // namespace
