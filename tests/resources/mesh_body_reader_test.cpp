// The mesh body reader over bodies laid out by the test builder: every
// value, the order of the errors, hostile counts and skips, and bodies cut
// short anywhere.
#include "mesh_test_support.h"
#include "support/standard_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Sorvane::Testing {
namespace {

using LittleEndian::Patch;
using Resources::MeshBody;
using Resources::MeshBuffers;
using namespace Expected;

// A body that uses every group: names, skipped blocks, two bone tables, the
// extra block, placement skips, a repeated material, material notes, parts of
// two levels with attributes in both buffers.
MeshBodySpec FullSpec() {
    MeshBodySpec spec;
    // The second name of the first group is empty, so a zero-length name is read as well.
    spec.nameGroups = {{"first", ""}, {"x"}};
    // With n = 70 the block skips 48 x 70 = 3360 bytes forward, using the 48-byte unit shown in
    // the skip test below.
    spec.skippedBlocks = {{.n = 3, .m = 2}, {.n = 70, .m = 0}};
    // The second bone table is empty; the reader must still keep it, as the expected {{4, 5, 6},
    // {}} shows.
    spec.boneTables = {{4, 5, 6}, {}};
    spec.extraBlockLength = 3;
    spec.placementSkippedWords = 2;
    spec.center = {1.5f, -2, 0.25f};
    spec.positionScale = 3;
    // Id 7 appears twice and comes back twice as "m7", so material names are not merged by id.
    spec.materialIds = {7, 8, 7};
    spec.materialNotes = {"ab", ""};
    spec.vertexLayout = StandardLayout(false);
    spec.vertices = {ToVertexSpec({}, false), ToVertexSpec({.position = {1, 2, 3, 4}}, false)};
    MeshPartSpec first;
    // A bufferByte of 0 places the attribute in the second buffer; 1, 255 and 7 all place it in
    // the first. The first buffer's offsets run 0, 12, 16 for a stride of 12 + 4 + 8 = 24. The
    // second buffer's run 0, 4 for a stride of 4 + 1 = 5.
    first.attributes = std::vector<MeshAttributeSpec>{
        {.type = AttributeType::Float3, .usage = AttributeUsage::Position, .bufferByte = 1},   // 12 bytes
        {.type = AttributeType::UInt32, .usage = AttributeUsage::Normal, .bufferByte = 0},     // 4, second buffer
        {.type = AttributeType::Float1, .usage = AttributeUsage{3}, .bufferByte = 255},        // 4
        {.type = AttributeType::Float2, .usage = AttributeUsage::UV, .bufferByte = 7},         // 8
        {.type = AttributeType::Undecoded14, .usage = AttributeUsage{9}, .bufferByte = 0},     // 1, second buffer
    };
    first.triangles = {{0, 1, 1}};
    first.materialIndex = 2;
    first.tailRecords = 2;
    MeshPartSpec otherLevel;
    // With two layouts there are two levels of detail. This part, at level 1, is read, but the
    // level-0 list does not keep it.
    otherLevel.lodIndex = 1;
    otherLevel.triangles = {{0, 0, 0}};
    MeshPartSpec last;
    last.attributes = std::vector<MeshAttributeSpec>{{.type = AttributeType::Undecoded16},
                                                     {.type = AttributeType::Undecoded14, .usage = AttributeUsage::Normal}};
    // The vertex count of 9 comes from the spec, not from the two vertices, and no faces go with
    // the 4-byte index size.
    last.indexSize = 4;
    last.vertexCount = 9;
    last.faceCount = 0;
    last.materialIndex = 1;
    spec.parts = {first, otherLevel, last};
    spec.layoutCount = 2;
    return spec;
}

// Reads the full body once and checks every parsed value, then where each buffer view points into
// the content.
TEST(MeshBodyReader, ReadsEveryRowOfAFullBody) {
    const BuiltMeshBody built = BuildMeshBody(FullSpec());
    RecordingEvents recorder;
    MeshBuffers buffers;
    const MeshBody body = ReadBodyBytes(built.body, LayoutsOf(built), recorder.events, &buffers);

    // The level list is built exactly once for the whole body.
    EXPECT_EQ(recorder.levelsBuilt, 1);
    EXPECT_EQ(body.BoneTables, (std::vector<std::vector<std::int32_t>>{{4, 5, 6}, {}}));
    EXPECT_EQ(body.Center, (Ostrel::Vector3{1.5f, -2, 0.25f}));
    EXPECT_EQ(body.PositionScale, 3.0f);
    EXPECT_EQ(body.MaterialNames, (std::vector<std::u16string>{u"m7", u"m8", u"m7"}));
    EXPECT_EQ(body.MaterialIndices, (std::vector<std::int32_t>{2, 0, 1}));

    ASSERT_EQ(body.Lods.size(), 2u);
    EXPECT_TRUE(body.Lods[1].Parts.empty());
    // The level-0 layout's data offset is where the builder placed the buffers, right after the
    // last parsed field.
    EXPECT_EQ(body.Lods[0].Layout.DataOffset(), static_cast<std::int32_t>(built.offsets.data));
    const auto& parts = body.Lods[0].Parts;
    ASSERT_EQ(parts.size(), 2u) << "the level-1 part is read and dropped";

    const auto& first = parts[0];
    // Each part points back at the level that owns it. This address is only stable while Lods is
    // not resized.
    EXPECT_EQ(first.Lod, &body.Lods[0]);
    EXPECT_EQ(first.LodIndex, 0);
    EXPECT_EQ(first.VertexCount, 2);
    EXPECT_EQ(first.FaceCount, 1);
    EXPECT_EQ(first.IndexSize, 2);
    EXPECT_EQ(first.MaterialIndex, 2);
    EXPECT_EQ(first.Center, body.Center);
    EXPECT_EQ(first.Stride0, 24);
    EXPECT_EQ(first.Stride1, 5);
    struct Expected {
        AttributeType type;
        AttributeUsage usage;
        std::int32_t offset, size;
        bool second;
    };
    const std::vector<Expected> attributes = {{AttributeType::Float3, AttributeUsage::Position, 0, 12, false},
                                              {AttributeType::UInt32, AttributeUsage::Normal, 0, 4, true},
                                              {AttributeType::Float1, AttributeUsage{3}, 12, 4, false},
                                              {AttributeType::Float2, AttributeUsage::UV, 16, 8, false},
                                              {AttributeType::Undecoded14, AttributeUsage{9}, 4, 1, true}};
    ASSERT_EQ(first.Attributes.size(), attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const auto& a = first.Attributes[i];
        EXPECT_EQ(a.Type, attributes[i].type) << i;
        EXPECT_EQ(a.Usage, attributes[i].usage) << i;
        EXPECT_EQ(a.Offset, attributes[i].offset) << i;
        EXPECT_EQ(a.Size, attributes[i].size) << i;
        EXPECT_EQ(a.InSecondBuffer, attributes[i].second) << i;
    }

    const auto& last = parts[1];
    EXPECT_EQ(last.IndexSize, 4);
    EXPECT_EQ(last.VertexCount, 9);
    EXPECT_EQ(last.MaterialIndex, 1);
    EXPECT_EQ(last.Stride0, 3) << "sizes 2 and 1 give a stride that is not a multiple of 4";
    EXPECT_EQ(last.Stride1, 0);

    // Each buffer is a view of its range of the content, not a copy.
    const auto expectAt = [&](std::span<const std::uint8_t> buffer, std::size_t from, std::int32_t size) {
        EXPECT_EQ(buffer.size(), static_cast<std::size_t>(size));
        if (size > 0) {
            EXPECT_EQ(buffer.data(), built.body.data() + from);
        }
    };
    // The three buffers lie end to end from the data offset: Vertex0, then Vertex1, then Index.
    expectAt(buffers.Vertex0, built.offsets.data, built.buffer0Size);
    expectAt(buffers.Vertex1, built.offsets.data + built.buffer0Size, built.buffer1Size);
    expectAt(buffers.Index, built.offsets.data + built.buffer0Size + built.buffer1Size, built.indexBufferSize);
    // 6 bytes is the first part's single triangle, 3 indices of 2 bytes each.
    EXPECT_EQ(buffers.Index.size(), 6u);
}

TEST(MeshBodyReader, WithoutSkippedBlocksReadsNoBoneTableButStillTheirPlacementFloats) {
    MeshBodySpec spec;
    spec.skippedBlocks.clear();
    spec.boneTables = {{1}, {2}};  // no tables nor extra block, but the placement's floats for two tables
    spec.positionScale = 0.5f;
    spec.materialIds = {3};
    const BuiltMeshBody built = BuildMeshBody(spec);
    const MeshBody body = ReadBodyBytes(built.body, LayoutsOf(built));
    // Without skipped blocks, no bone tables are read, although the spec lists two, yet the rest
    // of the body still parses.
    EXPECT_TRUE(body.BoneTables.empty());
    EXPECT_EQ(body.PositionScale, 0.5f);
    EXPECT_EQ(body.MaterialNames, std::vector<std::u16string>{u"m3"});
}

TEST(MeshBodyReader, RejectsOtherVersionsBeforeCreatingAnything) {
    // Each version is printed as unsigned decimal: 0x4E is 78, and 0xFFFFFFFF prints as 4294967295
    // rather than -1.
    for (const auto& [version, text] : std::vector<std::pair<std::uint32_t, std::string>>{
             {0x4E, "78"}, {0, "0"}, {0xFFFFFFFF, "4294967295"}}) {
        MeshBodySpec spec;
        spec.version = version;
        const BuiltMeshBody built = BuildMeshBody(spec);
        RecordingEvents recorder;
        EXPECT_EQ(ThrownBy([&] { ReadBodyBytes(built.body, LayoutsOf(built), recorder.events); }),
                  (Thrown{"System.Data.VersionNotFoundException",
                          "Invalid Mesh Resource version: " + text + ", expecting: 0x4D"}));
        // The version check comes before the level list, so a rejected body builds no level.
        EXPECT_EQ(recorder.levelsBuilt, 0);
    }
}

// A field patched to a value; the error it gives; whether the level list (and
// so "test.obj") was reached before it.
struct Patched {
    std::string name;
    // Maps the builder's recorded offsets to the byte position of the field to patch.
    std::function<std::size_t(const MeshBodyOffsets&)> at;
    std::int32_t value;
    Thrown error;
    bool levelsBuilt;
};

void ExpectPatchedErrors(const MeshBodySpec& spec, const std::vector<Patched>& cases) {
    const BuiltMeshBody built = BuildMeshBody(spec);
    for (const Patched& c : cases) {
        // Each case patches a fresh copy, so exactly one field differs from a valid body.
        Platform::Bytes bytes = built.body;
        Patch(bytes, c.at(built.offsets), c.value);
        RecordingEvents recorder;
        EXPECT_EQ(ThrownBy([&] { ReadBodyBytes(bytes, LayoutsOf(built), recorder.events); }), c.error) << c.name;
        // Shows whether the failing field lies before or after the point where the level list is
        // built.
        EXPECT_EQ(recorder.levelsBuilt, c.levelsBuilt ? 1 : 0) << c.name;
    }
}

TEST(MeshBodyReader, RejectsNegativeCountsWithTheirOwnErrors) {
    MeshBodySpec spec;
    spec.nameGroups = {{"name"}};
    spec.boneTables = {{1}};
    spec.materialIds = {1};
    spec.materialNotes = {"x"};
    // Each negative count fails in its own way, because the fields are read differently. The name
    // group count gives Overflow, and the name length and material note length give
    // MustBeNonNegative with the patched value. Bone table count and the material counts give
    // NegativeCapacity. Only the material fields come after the level list.
    ExpectPatchedErrors(
        spec,
        {
            {"bone table count", [](auto& at) { return at.boneTableCount; }, -1, NegativeCapacity, false},
            {"name group count", [](auto& at) { return at.nameGroupCount; }, -1, Overflow, false},
            {"name length", [](auto& at) { return at.nameGroupSizes + 4; }, -1, MustBeNonNegative("count", -1), false},
            {"material count", [](auto& at) { return at.materialCount; }, -2, NegativeCapacity, true},
            {"material index count", [](auto& at) { return at.materialIndexCount; }, -3, NegativeCapacity, true},
            {"material note length", [](auto& at) { return at.materialNotes[0]; }, -7, MustBeNonNegative("count", -7),
             true},
        });
}

TEST(MeshBodyReader, RejectsSkipsOutsideTheInMemoryStream) {
    MeshBodySpec spec;
    const BuiltMeshBody built = BuildMeshBody(spec);
    // These are the offsets of the first skipped block and of the placement skip word. They are
    // needed to predict the position each bad skip would reach.
    const std::int64_t block = static_cast<std::int64_t>(built.offsets.skippedBlocks[0]);
    const std::int64_t d = static_cast<std::int64_t>(built.offsets.placementSkippedWords);
    ExpectPatchedErrors(
        spec, {
                  // 48 x n goes back before the first byte.
                  {"skipped block n", [](auto& at) { return at.skippedBlocks[0]; }, -1,
                   MustBeNonNegative("value", block + 8 - 48), true},
                  // 4 x d in 32 bits wraps to -2^31.
                  {"placement skipped words", [](auto& at) { return at.placementSkippedWords; }, 0x60000000,
                   MustBeNonNegative("value", d + 4 - 2147483648LL), true},
                  {"extra block length",
                   [](auto& at) { return at.extraBlock; },
                   0x7FFFFFFF,
                   PositionTooLarge,
                   true},
              });
}

// A block whose skips lead back onto bytes it read would have the next block
// read them again; with a count of 2^31 - 1 that is minutes of work.
TEST(MeshBodyReader, RejectsBlocksThatSkipBackOverTheirOwnBytes) {
    MeshBodySpec spec;
    spec.skippedBlocks = {{.n = 0, .m = -4}};  // m read, then 4 x m = -16 back to the block's start
    spec.boneTables = {{9}};
    // A count of 2^31 - 1 over a block that skips back onto itself is rejected as InvalidData at
    // once, not re-read that many times.
    ExpectPatchedErrors(spec, {{"skipped block count", [](auto& at) { return at.skippedBlockCount; }, 0x7FFFFFFF,
                                InvalidData, true}});

    MeshBodySpec tables;
    tables.boneTables = {{9}};
    ExpectPatchedErrors(tables, {
        // -3 skipped words: back onto the table's bone count.
        {"bone table skipped words", [](auto& at) { return at.boneTables[0] + 8; }, -3, InvalidData, true},
        // 4 x the count wraps to -4: back onto the count itself.
        {"placement skipped words", [](auto& at) { return at.placementSkippedWords; }, 0x3FFFFFFF, InvalidData, true},
    });
}

TEST(MeshBodyReader, RejectsBadPartRecords) {
    MeshBodySpec spec;
    spec.materialIds = {1};
    spec.vertexLayout = StandardLayout(false);
    MeshPartSpec part;
    part.triangles = {{0, 0, 0}};
    spec.parts = {part, part};
    const BuiltMeshBody built = BuildMeshBody(spec);
    const auto error = [&](const Platform::Bytes& bytes, const std::vector<Metadatas::MeshFileLayout>& layouts) {
        return ThrownBy([&] { ReadBodyBytes(bytes, layouts); });
    };

    Platform::Bytes typed = built.body;
    // Byte 17 in the second part's descriptor type is out of range (ArrayIndex). Byte 16 reads
    // without error, so 16 is the highest type accepted.
    typed[built.offsets.parts[1] + MeshBodyFormat::PartHeadBytes + MeshBodyFormat::DescriptorByte::Type] = 17;
    EXPECT_EQ(error(typed, LayoutsOf(built)), ArrayIndex);
    typed[built.offsets.parts[1] + MeshBodyFormat::PartHeadBytes + MeshBodyFormat::DescriptorByte::Type] = 16;
    EXPECT_EQ(error(typed, LayoutsOf(built)), Thrown{});

    // With no layouts at all, the level-0 parts have no level to join and fail with ListIndex.
    EXPECT_EQ(error(built.body, {}), ListIndex) << "a level-0 part without any level of detail";

    // One material index for two parts leaves the second part without one, which also fails with
    // ListIndex.
    spec.materialIndices = std::vector<std::int32_t>{0};
    const BuiltMeshBody fewerIndices = BuildMeshBody(spec);
    EXPECT_EQ(error(fewerIndices.body, LayoutsOf(fewerIndices)), ListIndex) << "part 1 has no material index";
}

TEST(MeshBodyReader, PartsOfOtherLevelsNeedNoLevelOfDetailButTheBuffersDo) {
    MeshBodySpec spec;
    MeshPartSpec part;
    part.lodIndex = 1;
    spec.parts = {part};
    const BuiltMeshBody built = BuildMeshBody(spec);
    // ReadBody alone accepts a level-1 part with no layouts, because such parts are dropped.
    // ReadBuffers then needs a level's layout and fails.
    const MeshBody body = Resources::MeshResource::ReadBody(built.body, {}, RecordingEvents().events);
    EXPECT_TRUE(body.Lods.empty());
    EXPECT_EQ(ThrownBy([&] { Resources::MeshResource::ReadBuffers(built.body, body); }), ListIndex);
}

// Counts claimed far beyond the body fail as soon as the values run out,
// with the error the value has for that, and without allocating for the claim.
TEST(MeshBodyReader, HugeCountsFailWhereTheBytesEnd) {
    MeshBodySpec spec;
    spec.boneTables = {{1, 2}};
    spec.materialIds = {1};
    spec.materialNotes = {"x"};
    // 2^31 - 1 claimed for any of these counts runs out of bytes long before the claim is met. The
    // test expects the ordinary end-of-stream error, not an allocation failure.
    ExpectPatchedErrors(
        spec,
        {
            {"bone count", [](auto& at) { return at.boneTables[0]; }, 0x7FFFFFFF, EndOfStream, true},
            {"material count", [](auto& at) { return at.materialCount; }, 0x7FFFFFFF, EndOfStream, true},
            {"material index count", [](auto& at) { return at.materialIndexCount; }, 0x7FFFFFFF, EndOfStream, true},
            {"material note count", [](auto& at) { return at.materialNoteCount; }, 0x7FFFFFFF, EndOfStream, true},
            {"part count", [](auto& at) { return at.partCount; }, 0x7FFFFFFF, EndOfStream, true},
            {"name group count, x 4 in 32 bits still positive", [](auto& at) { return at.nameGroupCount; }, 0x1FFFFFFF,
             ShortRead, false},
            {"name group count, x 4 in 32 bits negative", [](auto& at) { return at.nameGroupCount; }, 0x7FFFFFFF,
             Overflow, false},
        });

    MeshBodySpec unblocked;
    unblocked.skippedBlocks.clear();
    // With no skipped blocks, the bone table count only sizes the placement's floats, and those
    // run out instead.
    ExpectPatchedErrors(unblocked, {{"bone table count", [](auto& at) { return at.boneTableCount; }, 0x7FFFFFFF,
                                     EndOfStream, true}});

    MeshBodySpec tail;
    tail.parts = {MeshPartSpec{}};
    ExpectPatchedErrors(tail, {{"part tail records",
                                [](auto& at) {
                                    // The tail record count follows the part head and the tail's
                                    // unused bytes.
                                    return at.parts[0] + MeshBodyFormat::PartHeadBytes +
                                           MeshBodyFormat::PartTail::UnusedBytes;
                                },
                                0x7FFFFFFF, EndOfStream, true}});
}

// Values fail as the end of the stream; blocks read as raw images (the name
// counts, the raw blocks of a part head) as a short read.
TEST(MeshBodyReader, BodyCutAnywhereBeforeItsDataFailsCleanly) {
    const BuiltMeshBody built = BuildMeshBody(FullSpec());
    const auto layouts = LayoutsOf(built);
    // A cut inside the four bytes per name group or inside a part's raw blocks ends a raw-image
    // read. That read reports ShortRead, and every other cut reports EndOfStream.
    const auto insideRawBlock = [&](std::size_t length) {
        const std::size_t names = built.offsets.nameGroupSizes;
        if (length >= names && length < names + 4 * FullSpec().nameGroups.size()) return true;
        for (const std::size_t part : built.offsets.parts) {
            if (length >= part + MeshBodyFormat::PartField::RawBlocks &&
                length < part + MeshBodyFormat::PartField::RawBlocksEnd) {
                return true;
            }
        }
        return false;
    };
    // Every cut from an empty body up to, but not including, the data offset must fail, with no
    // cut going unnoticed.
    for (std::size_t length = 0; length < built.offsets.data; ++length) {
        // Each cut in its own allocation, so that a read past it is seen.
        const Platform::Bytes cut(built.body.begin(), built.body.begin() + static_cast<std::ptrdiff_t>(length));
        const Thrown error = ThrownBy([&] { ReadBodyBytes(cut, layouts); });
        EXPECT_EQ(error, insideRawBlock(length) ? ShortRead : EndOfStream) << "cut at " << length;
    }
}

TEST(MeshBodyReader, BuffersComeBackShortAtTheEndOfTheContent) {
    const BuiltMeshBody built = BuildMeshBody(FullSpec());
    const auto layouts = LayoutsOf(built);
    const std::size_t total = static_cast<std::size_t>(built.buffer0Size + built.buffer1Size + built.indexBufferSize);
    // Cuts from the data offset to the full size must not throw. The buffers hold whatever bytes
    // remain: a cut 10 bytes past the data gives 10 bytes in total, as long as the buffers need at
    // least that many.
    for (std::size_t length = built.offsets.data; length <= built.body.size(); ++length) {
        const Platform::Bytes cut(built.body.begin(), built.body.begin() + static_cast<std::ptrdiff_t>(length));
        MeshBuffers buffers;
        ReadBodyBytes(cut, layouts, RecordingEvents().events, &buffers);
        EXPECT_EQ(buffers.Vertex0.size() + buffers.Vertex1.size() + buffers.Index.size(),
                  std::min(total, length - built.offsets.data));
    }
}

TEST(MeshBodyReader, BufferPlacementErrors) {
    const BuiltMeshBody built = BuildMeshBody(FullSpec());
    const auto withWord = [&](std::size_t word, std::int32_t value) {
        auto layouts = LayoutsOf(built);
        // Layout word 1 is the data offset, reported as "value"; words 2 to 4 are sizes, reported
        // as "count".
        layouts[0].Words[word] = value;
        MeshBuffers buffers;
        Thrown error = ThrownBy([&] { ReadBodyBytes(built.body, layouts, RecordingEvents().events, &buffers); });
        // The buffers are returned alongside the error, so a call that does not throw can still be
        // checked for what it produced.
        return std::make_pair(error, buffers);
    };
    EXPECT_EQ(withWord(1, -5).first, MustBeNonNegative("value", -5));
    EXPECT_EQ(withWord(2, -1).first, MustBeNonNegative("count", -1));
    EXPECT_EQ(withWord(3, -2).first, MustBeNonNegative("count", -2));
    EXPECT_EQ(withWord(4, -3).first, MustBeNonNegative("count", -3));

    // Sizes that claim 2 GB take what is there.
    const auto [error, buffers] = withWord(2, 0x7FFFFFFF);
    EXPECT_EQ(error, Thrown{});
    // Vertex0 takes every byte from the data offset to the end, leaving nothing for the other two
    // buffers.
    EXPECT_EQ(buffers.Vertex0.size(), built.body.size() - built.offsets.data);
    EXPECT_TRUE(buffers.Vertex1.empty());
    EXPECT_TRUE(buffers.Index.empty());

    // A data offset past the end gives empty buffers.
    const auto past = withWord(1, 0x7FFFFFFF);
    // An offset beyond the content is not an error; it just leaves the buffers with nothing to
    // view.
    EXPECT_EQ(past.first, Thrown{});
    EXPECT_TRUE(past.second.Vertex0.empty());
}

}  // namespace
}  // namespace Sorvane::Testing
