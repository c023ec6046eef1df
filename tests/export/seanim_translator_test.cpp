// The SEAnim writer, byte for byte: header, names, key blocks in the frame
// width, notes, the frame count that sets that width, and its errors.
#include "export/seanim/seanim_translator.h"

#include "support/byte_writer.h"
#include "platform/errors.h"
#include "scene_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

using namespace Sorvane::Testing;
using Skeletal::SkeletonAnimation;
using Skeletal::SkeletonAnimationTrack;

// Runs the writer on a memory stream and returns every byte it wrote. The SEAnim writer closes the
// stream when it finishes, and the bytes stay readable after that.
Platform::Bytes WriteAnimation(SkeletonAnimation& animation) {
    Platform::MemoryStream stream;
    SEAnim::SEAnimTranslator().Write(stream, "out.seanim", Graphics3DScene(animation));
    EXPECT_FALSE(stream.IsOpen());
    return stream.Data();
}

// Builds the expected 36-byte header. Byte 10 holds the animation type. The flags byte sets 0x01
// for translations, 0x02 for rotations, 0x04 for scales and 0x40 for notes, as the tests below
// combine them (0x47 is all four).
ByteWriter Header(std::uint8_t type, std::uint8_t flags, float framerate, std::int32_t frameCount,
                   std::int32_t bones, std::int32_t notes) {
    ByteWriter b;
    b.Raw("SEAnim").U16(1).U16(0x1C).U8(type).U8(0).U8(flags).U8(0).U16(0);
    b.F32(framerate).I32(frameCount).I32(bones).U8(0).U8(0).U16(0).I32(notes);
    return b;
}

// A frame or count in the width the frame count chose.
void Frame(ByteWriter& b, int width, std::int32_t value) {
    // Widths 1 and 2 keep only the low byte or bytes of the value, so a caller must pass a width
    // the value fits.
    if (width == 1) b.U8(static_cast<std::uint8_t>(value));
    else if (width == 2) b.U16(static_cast<std::uint16_t>(value));
    else b.I32(value);
}

// The frame count written by an animation with no keys and no notes, as the empty-animation test
// shows.
constexpr std::int32_t Lowest = std::numeric_limits<std::int32_t>::min();

TEST(SEAnimTranslator, WritesCurvesOfEveryKindAndNotes) {
    SkeletonAnimation animation(u"walk");
    animation.Framerate = 30;
    animation.TransformType = 3;
    SkeletonAnimationTrack& bone = animation.Tracks.emplace_back(u"Bone.01");
    bone.TranslationCurve.emplace();
    bone.TranslationCurve->KeyFrames = {{0, {1, 2, 3}}, {10, {4, 5, 6}}};
    bone.RotationCurve.emplace();
    bone.RotationCurve->KeyFrames = {{0, {0, 0, 0, 1}}, {5, {0, 1, 0, 0}}, {10, {1, 0, 0, 0}}};
    SkeletonAnimationTrack& spine = animation.Tracks.emplace_back(u"spine");
    spine.ScaleCurve.emplace();
    spine.ScaleCurve->KeyFrames = {{0, {1, 1, 1}}, {10, {2, 2, 2}}};
    animation.Actions.emplace();
    animation.Actions->push_back({u"footstep.left", {{3, {}}, {7, {}}}});
    animation.Actions->push_back({u"end", {{10, {}}}});

    // Transform type 3 maps to type 0. The frame count 10 is the largest key or note frame, so
    // every frame and count below takes one byte. Dots in track names become underscores.
    ByteWriter b = Header(0, 0x47, 30, 10, 2, 3);
    b.Str("Bone_01").Str("spine");
    // Each track starts with a zero flags byte, then has translation, rotation and scale blocks,
    // each a count followed by frame-and-value keys.
    b.U8(0);
    b.U8(2).U8(0).V3(1, 2, 3).U8(10).V3(4, 5, 6);
    b.U8(3).U8(0).V4(0, 0, 0, 1).U8(5).V4(0, 1, 0, 0).U8(10).V4(1, 0, 0, 0);
    // Bone.01 has no scale curve, yet the header announces scales, so it still gets a zero count.
    b.U8(0);
    b.U8(0);
    b.U8(0).U8(0);
    b.U8(2).U8(0).V3(1, 1, 1).U8(10).V3(2, 2, 2);
    // Notes follow the tracks in action order, each written as its frame and then the action's
    // name. The count of three sits in the header, not here.
    b.U8(3).Str("footstep.left").U8(7).Str("footstep.left").U8(10).Str("end");

    EXPECT_EQ(WriteAnimation(animation), b.Bytes());
}

TEST(SEAnimTranslator, WritesOnlyTheHeaderForAnEmptyAnimation) {
    SkeletonAnimation animation(u"empty");
    // With no keys and no notes, the frame count is the lowest int32 and nothing follows the
    // header.
    EXPECT_EQ(WriteAnimation(animation), Header(2, 0, 30, Lowest, 0, 0).Bytes());

    // Tracks without curves: names, then one flags byte per track.
    animation.Tracks.emplace_back(u"a.b");
    animation.Tracks.emplace_back(u"c");
    ByteWriter expected = Header(2, 0, 30, Lowest, 2, 0);
    // No curve kind is flagged in the header, so the tracks get no counts at all.
    expected.Str("a_b").Str("c").U8(0).U8(0);
    EXPECT_EQ(WriteAnimation(animation), expected.Bytes());
}

TEST(SEAnimTranslator, ChoosesTheFrameWidthFromTheLastKeyFrame) {
    const struct {
        float last;
        std::int32_t frameCount;
        int width;
    } cases[] = {
        {255.0f, 255, 1}, {256.0f, 256, 2}, {65535.0f, 65535, 2}, {65536.0f, 65536, 4}, {10.7f, 10, 1},
    };
    // Each case has one key at frame 1 and one at c.last. Up to 255 takes 1 byte, up to 65535
    // takes 2 and anything beyond takes 4. The value 10.7 is truncated to frame 10, both in the
    // header and in the key.
    for (const auto& c : cases) {
        SkeletonAnimation animation(u"a");
        SkeletonAnimationTrack& track = animation.Tracks.emplace_back(u"t");
        track.TranslationCurve.emplace();
        track.TranslationCurve->KeyFrames = {{1, {1, 2, 3}}, {c.last, {4, 5, 6}}};
        ByteWriter expected = Header(2, 0x01, 30, c.frameCount, 1, 0);
        expected.Str("t").U8(0);
        // The key count is written in the frame width too.
        Frame(expected, c.width, 2);
        Frame(expected, c.width, 1);
        expected.V3(1, 2, 3);
        Frame(expected, c.width, c.frameCount);
        expected.V3(4, 5, 6);
        EXPECT_EQ(WriteAnimation(animation), expected.Bytes()) << c.last;
    }
}

// The frame count covers every frame and count written, so none is cut short.
TEST(SEAnimTranslator, WidensFramesForKeyCountsAndNotesBeyondTheLastKey) {
    {
        SkeletonAnimation animation(u"a");
        SkeletonAnimationTrack& track = animation.Tracks.emplace_back(u"t");
        track.RotationCurve.emplace();
        track.RotationCurve->KeyFrames = {{200, {0, 0, 0, 1}}};
        animation.Actions.emplace();
        animation.Actions->push_back({u"late", {{300, {}}}});
        // The note at frame 300 raises the frame count above the only key (200), so width 2 covers
        // the count, the key frame and the note frame.
        ByteWriter expected = Header(2, 0x42, 30, 300, 1, 1);
        expected.Str("t").U8(0).U16(1).U16(200).V4(0, 0, 0, 1).U16(300).Str("late");
        EXPECT_EQ(WriteAnimation(animation), expected.Bytes());
    }
    {
        SkeletonAnimation animation(u"a");
        SkeletonAnimationTrack& track = animation.Tracks.emplace_back(u"t");
        track.ScaleCurve.emplace();
        // These are 300 keys, all at frame 1. The key count alone sets the frame count to 300 and
        // the width to 2.
        track.ScaleCurve->KeyFrames.assign(300, {1, {1, 1, 1}});
        const Platform::Bytes written = WriteAnimation(animation);
        ByteWriter expected = Header(2, 0x04, 30, 300, 1, 0);
        expected.Str("t").U8(0).U16(300);
        ASSERT_GE(written.size(), expected.Size());
        EXPECT_EQ(Platform::Bytes(written.begin(), written.begin() + std::ptrdiff_t(expected.Size())),
                  expected.Bytes());
        // Each key takes a 2-byte frame and a 12-byte scale.
        EXPECT_EQ(written.size(), expected.Size() + 300 * (2 + 12));
    }
    {
        // A NaN key makes the range's maximum NaN; the other keys still count.
        SkeletonAnimation animation(u"a");
        SkeletonAnimationTrack& track = animation.Tracks.emplace_back(u"t");
        track.TranslationCurve.emplace();
        track.TranslationCurve->KeyFrames = {{std::nanf(""), {}}, {300, {}}};
        ByteWriter expected = Header(2, 0x01, 30, 300, 1, 0);
        // The NaN key is still written, with frame 0, while the key at 300 sets the frame count.
        expected.Str("t").U8(0).U16(2).U16(0).V3(0, 0, 0).U16(300).V3(0, 0, 0);
        EXPECT_EQ(WriteAnimation(animation), expected.Bytes());
    }
}

TEST(SEAnimTranslator, MapsTransformTypesToAnimationTypes) {
    const struct {
        std::int32_t transformType;
        std::uint8_t animationType;
    } cases[] = {{3, 0}, {4, 1}, {0, 2}, {1, 2}, {2, 2}, {5, 2}, {-1, 2}};
    // Transform type 3 gives 0, 4 gives 1, and every other value, negatives included, gives 2.
    for (const auto& c : cases) {
        SkeletonAnimation animation(u"a");
        animation.TransformType = c.transformType;
        const Platform::Bytes written = WriteAnimation(animation);
        // Only the header is written, so the type byte sits at offset 10, after the magic and two
        // 16-bit fields.
        ASSERT_EQ(written.size(), 36u);
        EXPECT_EQ(written[10], c.animationType) << c.transformType;
    }
}

TEST(SEAnimTranslator, WritesZeroCountsForCurvesATrackLacks) {
    SkeletonAnimation animation(u"a");
    animation.Framerate = 60;
    SkeletonAnimationTrack& turning = animation.Tracks.emplace_back(u"turning");
    turning.RotationCurve.emplace();
    turning.RotationCurve->KeyFrames = {{4, {0, 0, 1, 0}}};
    SkeletonAnimationTrack& moving = animation.Tracks.emplace_back(u"moving");
    moving.TranslationCurve.emplace();
    moving.TranslationCurve->KeyFrames = {{2, {7, 8, 9}}};
    // An empty scale curve still announces scales: every track gets a count.
    SkeletonAnimationTrack& still = animation.Tracks.emplace_back(u"still");
    still.ScaleCurve.emplace();

    // An empty scale curve is enough to set the scale flag, so the flags are 0x07. Frame count 4
    // comes from the rotation key.
    ByteWriter expected = Header(2, 0x07, 60, 4, 3, 0);
    expected.Str("turning").Str("moving").Str("still");
    // Each track writes its counts in translation, rotation, scale order. Here turning has only a
    // rotation key.
    expected.U8(0).U8(0).U8(1).U8(4).V4(0, 0, 1, 0).U8(0);
    expected.U8(0).U8(1).U8(2).V3(7, 8, 9).U8(0).U8(0);
    expected.U8(0).U8(0).U8(0).U8(0);
    EXPECT_EQ(WriteAnimation(animation), expected.Bytes());
}

TEST(SEAnimTranslator, RejectsSceneWithoutSkeletalAnimationLeavingStreamOpen) {
    Skeletal::Skeleton skeleton(u"s");
    Platform::MemoryStream stream;
    try {
        SEAnim::SEAnimTranslator().Write(stream, "", Graphics3DScene(skeleton));
        FAIL();
    } catch (const Platform::InvalidDataException& e) {
        EXPECT_EQ(e.Message(), "Found invalid data while decoding.");
    }
    // The scene is rejected before anything is written, so the stream is left open and empty.
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.Length(), 0);
}

TEST(SEAnimTranslator, RejectsActionWithoutNameClosingTheStream) {
    SkeletonAnimation animation(u"a");
    animation.Actions.emplace();
    animation.Actions->push_back({u"ok", {{1, {}}}});
    animation.Actions->push_back({std::nullopt, {{2, {}}}});
    Platform::MemoryStream stream;
    try {
        SEAnim::SEAnimTranslator().Write(stream, "", Graphics3DScene(animation));
        FAIL();
    } catch (const Platform::ArgumentNullException& e) {
        EXPECT_EQ(e.Message(), "Value cannot be null. (Parameter 's')");
    }
    // A failed write still closes the stream, and the bytes written before the failure remain.
    EXPECT_FALSE(stream.IsOpen());
    ByteWriter expected = Header(2, 0x40, 30, 2, 0, 2);
    // The second note's frame 2 is written before its missing name throws, so the output ends in
    // the middle of a note.
    expected.U8(1).Str("ok").U8(2);
    EXPECT_EQ(stream.Data(), expected.Bytes());
}

}  // namespace
