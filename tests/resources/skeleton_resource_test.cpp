// Skeleton resources: bones, rest poses, parents, IDs and names; unsigned
// offsets and stream positions; hostile counts, cycles and truncations.
#include "resources/skeleton_resource.h"

#include "platform/errors.h"
#include "support/expect_throw.h"
#include "support/memory_file.h"
#include "support/standard_errors.h"
#include "support/resource_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Ostrel::Graphics3D::Skeletal::Skeleton;
using Platform::Bytes;
using Sorvane::Resources::SkeletonResource;
using namespace Sorvane::Testing;
namespace LE = Sorvane::Testing::LittleEndian;

// Names, parents and rest poses of the bones, as text to compare.
std::string Describe(const Skeleton& skeleton) {
    std::ostringstream text;
    text << std::hexfloat;
    for (const auto& bone : skeleton.Bones) {
        const auto parent = std::find_if(skeleton.Bones.begin(), skeleton.Bones.end(),
                                         [&](const auto& other) { return other.get() == bone->Parent(); });
        text << std::string(bone->Name.begin(), bone->Name.end()) << " parent " << (parent - skeleton.Bones.begin());
        const auto& rest = bone->RestTransform;
        if (const auto& p = rest.LocalPosition) text << " at " << p->X << ' ' << p->Y << ' ' << p->Z;
        if (const auto& r = rest.LocalRotation) text << " turned " << r->X << ' ' << r->Y << ' ' << r->Z << ' ' << r->W;
        text << '\n';
    }
    return text.str();
}

// Parses the bytes as a file's content; the content the caller has read
// already must give the same skeleton, or the same error.
std::unique_ptr<Skeleton> Parse(Bytes bytes) {
    MemoryFile file(u"hero.skeleton", bytes);
    std::unique_ptr<Skeleton> fromContent;
    const Thrown contentError = ThrownBy([&] { fromContent = SkeletonResource().Parse(nullptr, file, u"", bytes); });
    std::unique_ptr<Skeleton> fromFile;
    const Thrown fileError = ThrownBy([&] { fromFile = SkeletonResource().Parse(nullptr, &file, u""); });
    EXPECT_EQ(contentError, fileError);
    if (fromFile == nullptr) return SkeletonResource().Parse(nullptr, &file, u"");
    EXPECT_EQ(fromContent->Name, fromFile->Name);
    EXPECT_EQ(Describe(*fromContent), Describe(*fromFile));
    return fromFile;
}

using namespace Expected;

Thrown NegativePosition(std::int64_t position) { return MustBeNonNegative("value", position); }

SkeletonResourceSpec ThreeBones() {
    SkeletonResourceSpec spec;
    spec.bones = {
        {{0.1f, 0.2f, 0.3f, 2.0f}, {1.5f, -2.0f, 0.25f, 7.0f}, 2, 10},
        {{0, 0, 0, 1}, {0, 0, 0, 0}, -1, 4294967295u},
        {{0, 0, 0, 1}, {-0.01f, 1e-3f, 3.0f, 0}, -32768, 7},
    };
    spec.names = {"root", "h\xC3\xA9"};
    return spec;
}

TEST(SkeletonResource, BuildsNamedParentedBonesWithRestPoses) {
    const auto skeleton = Parse(BuildSkeletonResource(ThreeBones()).bytes);
    EXPECT_EQ(skeleton->Name, u"hero.skeleton");
    ASSERT_EQ(skeleton->Bones.size(), 3u);
    const auto& b0 = *skeleton->Bones[0];
    const auto& b1 = *skeleton->Bones[1];
    const auto& b2 = *skeleton->Bones[2];

    // Rotation as read, not normalised; translation x100 in single precision.
    EXPECT_EQ(b0.RestTransform.LocalRotation, (Ostrel::Quaternion{0.1f, 0.2f, 0.3f, 2.0f}));
    EXPECT_EQ(b0.RestTransform.LocalPosition, (Ostrel::Vector3{150, -200, 25}));
    EXPECT_EQ(b2.RestTransform.LocalPosition, (Ostrel::Vector3{-0.01f * 100.0f, 1e-3f * 100.0f, 300}));
    EXPECT_FALSE(b0.RestTransform.WorldPosition.has_value());

    // A parent may come later in the table; negative values mean none.
    EXPECT_EQ(b0.Parent(), &b2);
    EXPECT_TRUE(b2.Children().Contains(&b0));
    EXPECT_EQ(b1.Parent(), nullptr);
    EXPECT_EQ(b2.Parent(), nullptr);

    // Names byte by byte, without UTF-8 decoding; the rest keep their IDs.
    EXPECT_EQ(b0.Name, u"root");
    EXPECT_EQ(b1.Name, u"h\u00C3\u00A9");
    EXPECT_EQ(b2.Name, u"bone_7");
}

TEST(SkeletonResource, NamesFromIdsWhenTheNameTableIsShortOrEmpty) {
    SkeletonResourceSpec spec = ThreeBones();
    spec.names.clear();
    const auto skeleton = Parse(BuildSkeletonResource(spec).bytes);
    EXPECT_EQ(skeleton->Bones[0]->Name, u"bone_10");
    EXPECT_EQ(skeleton->Bones[1]->Name, u"bone_4294967295");
    EXPECT_EQ(skeleton->Bones[2]->Name, u"bone_7");
}

TEST(SkeletonResource, ReadsEmptySkeletonAndFollowsExtraSlots) {
    SkeletonResourceSpec empty;
    EXPECT_TRUE(Parse(BuildSkeletonResource(empty).bytes)->Bones.empty());

    // Without bones the parent and ID tables are not visited at all.
    SkeletonResourceLayout unvisited = BuildSkeletonResource(empty);
    LE::Patch(unvisited.bytes, unvisited.pointersAt + 8, std::int64_t{-1000});
    LE::Patch(unvisited.bytes, unvisited.pointersAt + 16, std::int64_t{1} << 40);
    EXPECT_TRUE(Parse(unvisited.bytes)->Bones.empty());

    // Slots after the third are followed though their tables are never used.
    SkeletonResourceSpec extra = ThreeBones();
    extra.slotCount = 5;
    EXPECT_EQ(Parse(BuildSkeletonResource(extra).bytes)->Bones.size(), 3u);
}

TEST(SkeletonResource, FindsNameTableAtDataEndRoundedUpTo16) {
    // The data end moves through a whole 16-byte period, landing on and off
    // the alignment.
    for (std::uint32_t extra = 0; extra <= 16; ++extra) {
        SkeletonResourceSpec spec = ThreeBones();
        spec.dataSizeExtra = extra;
        const SkeletonResourceLayout layout = BuildSkeletonResource(spec);
        ASSERT_EQ(layout.nameTableAt, (layout.dataEnd + 15) / 16 * 16);
        EXPECT_EQ(Parse(layout.bytes)->Bones[0]->Name, u"root") << "data end " << layout.dataEnd;
    }
}

TEST(SkeletonResource, RejectsMissingFile) {
    EXPECT_THROW_MSG(SkeletonResource().Parse(nullptr, nullptr, u""), Platform::NotSupportedException, "");
}

TEST(SkeletonResource, RejectsFewerThanThreeSlotsAfterFollowingThem) {
    for (const std::int32_t slots : {0, 1, 2}) {
        SkeletonResourceSpec spec = ThreeBones();
        spec.slotCount = slots;
        EXPECT_EQ(ThrownBy([&] { Parse(BuildSkeletonResource(spec).bytes); }), ArrayIndex) << slots;
        spec.bones.clear();
        EXPECT_EQ(ThrownBy([&] { Parse(BuildSkeletonResource(spec).bytes); }), ArrayIndex) << slots;
    }
    // The slots are followed first: a bad second slot fails before the count check.
    SkeletonResourceSpec spec;
    spec.slotCount = 2;
    SkeletonResourceLayout layout = BuildSkeletonResource(spec);
    LE::Patch(layout.bytes, layout.slotOffsetsAt + 4, std::uint32_t{0x10000});
    EXPECT_EQ(ThrownBy([&] { Parse(layout.bytes); }), EndOfStream);
}

// A field patched to a raw value, and the error it must give.
struct Patch {
    std::string what;
    std::function<void(SkeletonResourceLayout&)> apply;
    Thrown expected;
};

void ExpectPatches(const SkeletonResourceSpec& spec, const std::vector<Patch>& patches) {
    for (const Patch& patch : patches) {
        SkeletonResourceLayout layout = BuildSkeletonResource(spec);
        patch.apply(layout);
        EXPECT_EQ(ThrownBy([&] { Parse(layout.bytes); }), patch.expected) << patch.what;
    }
}

TEST(SkeletonResource, RejectsPositionsOutsideTheStream) {
    SkeletonResourceSpec spec = ThreeBones();
    spec.slotCount = 4;
    const SkeletonResourceLayout plain = BuildSkeletonResource(spec);
    const auto d = static_cast<std::int64_t>(plain.dataStart);
    const auto n = static_cast<std::int64_t>(plain.nameBase);
    ExpectPatches(spec, {
        // Offsets are unsigned: 4294967280 does not step 16 bytes back.
        {"data offset", [](auto& l) { LE::Patch(l.bytes, l.dataOffsetAt, std::uint32_t{4294967280u}); },
         PositionTooLarge},
        {"data offset of 2^31", [](auto& l) { LE::Patch(l.bytes, l.dataOffsetAt, std::uint32_t{0x80000000u}); },
         PositionTooLarge},
        {"unused slot's offset", [](auto& l) { LE::Patch(l.bytes, l.slotOffsetsAt + 12, std::uint32_t{4294967280u}); },
         PositionTooLarge},
        // Past the end but below 2^31: accepted, then the read fails.
        {"fourth slot past the data",
         [](auto& l) { LE::Patch(l.bytes, l.slotOffsetsAt + 12, std::uint32_t{0x7FFF0000}); }, EndOfStream},
        {"negative pointer", [](auto& l) { LE::Patch(l.bytes, l.pointersAt, std::int64_t{-1000}); },
         NegativePosition(d - 1000)},
        {"pointer wrapping round", [](auto& l) { LE::Patch(l.bytes, l.pointersAt + 8, INT64_MAX); },
         NegativePosition(INT64_MIN + d - 1)},
        {"huge pointer", [](auto& l) { LE::Patch(l.bytes, l.pointersAt + 16, std::int64_t{1} << 40); },
         PositionTooLarge},
        {"negative data size", [d](auto& l) { LE::Patch(l.bytes, l.dataSizeAt, static_cast<std::int32_t>(-d - 40)); },
         NegativePosition(-32)},
        {"name table base", [](auto& l) { LE::Patch(l.bytes, l.nameTableAt, std::uint32_t{0x80000000u}); },
         PositionTooLarge},
        {"name array offset", [](auto& l) { LE::Patch(l.bytes, l.nameBase, std::int64_t{-100000}); },
         NegativePosition(n - 100000)},
        {"name offset", [](auto& l) { LE::Patch(l.bytes, l.nameOffsetsAt + 8, std::int64_t{0x100000}); }, EndOfStream},
    });
}

// Points table `slot` at the last `left` bytes of the resource.
void PointTableAtEnd(SkeletonResourceLayout& l, std::size_t slot, std::size_t left) {
    LE::Patch(l.bytes, l.pointersAt + 8 * slot, static_cast<std::int64_t>(l.bytes.size() - left - l.dataStart));
}

TEST(SkeletonResource, RejectsTablesCutShort) {
    ExpectPatches(ThreeBones(), {
        // A rotation fits, the translation after it does not.
        {"transforms", [](auto& l) { PointTableAtEnd(l, 0, 20); }, ShortRead},
        {"parents", [](auto& l) { PointTableAtEnd(l, 1, 1); }, EndOfStream},
        {"IDs", [](auto& l) { PointTableAtEnd(l, 2, 0); }, EndOfStream},
        {"name without terminator", [](auto& l) { l.bytes.pop_back(); }, EndOfStream},
    });
}

TEST(SkeletonResource, RejectsParentOrNameBeyondTheBones) {
    SkeletonResourceSpec parent = ThreeBones();
    parent.bones[1].parent = 3;
    EXPECT_EQ(ThrownBy([&] { Parse(BuildSkeletonResource(parent).bytes); }), ListIndex);

    SkeletonResourceSpec names = ThreeBones();
    names.names = {"a", "b", "c", "surplus"};
    EXPECT_EQ(ThrownBy([&] { Parse(BuildSkeletonResource(names).bytes); }), ListIndex);

    // The surplus entry's name is read before the bone list refuses it.
    SkeletonResourceLayout layout = BuildSkeletonResource(names);
    LE::Patch(layout.bytes, layout.nameOffsetsAt + 24, std::int64_t{0x100000});
    EXPECT_EQ(ThrownBy([&] { Parse(layout.bytes); }), EndOfStream);
}

TEST(SkeletonResource, RejectsParentCycle) {
    const std::vector<std::vector<std::int16_t>> cycles = {
        {0},               // its own parent
        {1, 0},            // two bones, each the other's parent
        {-1, 2, 3, 1},     // a loop below a root-less chain
        {1, 2, 0, 0, 3},   // a loop with branches hanging off it
    };
    for (const auto& parents : cycles) {
        SkeletonResourceSpec spec;
        for (const std::int16_t p : parents) spec.bones.push_back({{}, {}, p, 0});
        EXPECT_EQ(ThrownBy([&] { Parse(BuildSkeletonResource(spec).bytes); }), InvalidData)
            << parents.size() << " bones";
    }
}

TEST(SkeletonResource, AcceptsLongChainsInEitherOrder) {
    // 3000 bones chained each under the previous one, then each under the next.
    SkeletonResourceSpec down, up;
    for (std::int16_t i = 0; i < 3000; ++i) {
        down.bones.push_back({{}, {}, static_cast<std::int16_t>(i - 1), 0});
        up.bones.push_back({{}, {}, static_cast<std::int16_t>(i == 2999 ? -1 : i + 1), 0});
    }
    const auto a = Parse(BuildSkeletonResource(down).bytes);
    EXPECT_EQ(a->Bones[2999]->Parent(), a->Bones[2998].get());
    const auto b = Parse(BuildSkeletonResource(up).bytes);
    EXPECT_EQ(b->Bones[0]->Parent(), b->Bones[1].get());
}

TEST(SkeletonResource, RejectsCountsTheDataCannotBack) {
    // None of these may allocate for the count it claims.
    ExpectPatches(ThreeBones(), {
        {"bone count", [](auto& l) { LE::Patch(l.bytes, l.dataStart, INT32_MAX); }, ShortRead},
        {"slot count", [](auto& l) { LE::Patch(l.bytes, l.slotCountAt, std::int32_t{0x10000000}); }, ShortRead},
        {"slot count with negative byte size", [](auto& l) { LE::Patch(l.bytes, l.slotCountAt, INT32_MAX); }, Overflow},
        {"negative slot count", [](auto& l) { LE::Patch(l.bytes, l.slotCountAt, std::int32_t{-1}); }, Overflow},
        // 4 x (2^30 + 3) wraps round to 12 bytes: three offsets for a count that claims more.
        {"slot count wrapping round",
         [](auto& l) { LE::Patch(l.bytes, l.slotCountAt, std::int32_t{0x40000003}); }, ArrayIndex},
        {"name count", [](auto& l) { LE::Patch(l.bytes, l.nameBase + 8, std::int32_t{0x0FFFFFFF}); }, ShortRead},
        {"negative name count", [](auto& l) { LE::Patch(l.bytes, l.nameBase + 8, std::int32_t{-1}); }, Overflow},
    });
}

TEST(SkeletonResource, RejectsResourceCutShortAtEveryLength) {
    const Bytes full = BuildSkeletonResource(ThreeBones()).bytes;
    ASSERT_EQ(ThrownBy([&] { Parse(full); }), Thrown{});
    for (std::size_t length = 0; length < full.size(); ++length) {
        // Each try gets its own allocation of exactly that length.
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        const Thrown failure = ThrownBy([&] { Parse(std::move(cut)); });
        EXPECT_TRUE(failure == EndOfStream || failure == ShortRead) << "length " << length << ": " << failure;
    }
}

}  // namespace
