// The animation queries: notification count and key-frame range.
#include "scene/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

using namespace Ostrel::Graphics3D;
using Ostrel::Numerics::Quaternion;
using Ostrel::Numerics::Vector3;
using Skeletal::SkeletonAnimation;
using Skeletal::SkeletonAnimationTrack;

namespace {

// Key frames sit at frames 0 to keys-1 and carry callbacks that do nothing, so only the number of
// keys bears on the count query.
AnimationAction ActionWithKeys(int keys) {
    AnimationAction action;
    action.Name = u"note";
    for (int i = 0; i < keys; ++i) action.KeyFrames.push_back({static_cast<float>(i), [](Graphics3DScene&) {}});
    return action;
}

// One key per given frame, each holding a default value, because the range query reads only the
// frame.
template <typename V>
AnimationCurve<V> CurveAt(std::vector<float> frames) {
    AnimationCurve<V> curve;
    for (float frame : frames) curve.KeyFrames.push_back({frame, V{}});
    return curve;
}

// An animation with no keys reports the range {Max, -Max}: the minimum starts at the largest float
// and the maximum at its negation, and nothing moves them.
constexpr float Max = std::numeric_limits<float>::max();

}  // namespace

// Actions is optional, and the count is zero both while it is unset and once it is set but empty.
// Otherwise the count is the sum of key frames over all actions: 3 + 0 gives 3, and adding 2 more
// gives 5.
TEST(Animation, ActionCountSumsKeyFramesOverActions) {
    SkeletonAnimation animation(u"a");
    EXPECT_EQ(animation.GetAnimationActionCount(), 0);
    animation.Actions.emplace();
    EXPECT_EQ(animation.GetAnimationActionCount(), 0);
    animation.Actions->push_back(ActionWithKeys(3));
    animation.Actions->push_back(ActionWithKeys(0));
    EXPECT_EQ(animation.GetAnimationActionCount(), 3);
    animation.Actions->push_back(ActionWithKeys(2));
    EXPECT_EQ(animation.GetAnimationActionCount(), 5);
}

TEST(Animation, FrameRangeOverAllCurvesOfAllTracks) {
    struct Case {
        const char* name;
        std::vector<SkeletonAnimationTrack> tracks;
        float minimum, maximum;
    };
    SkeletonAnimationTrack mixed(u"b0");
    mixed.TranslationCurve = CurveAt<Vector3>({5, 12});
    mixed.RotationCurve = CurveAt<Quaternion>({0, 7});
    SkeletonAnimationTrack scaled(u"b1");
    scaled.ScaleCurve = CurveAt<Vector3>({20});
    SkeletonAnimationTrack emptyCurves(u"b2");
    emptyCurves.TranslationCurve.emplace();
    emptyCurves.RotationCurve.emplace();
    SkeletonAnimationTrack negative(u"b3");
    negative.RotationCurve = CurveAt<Quaternion>({-4.5f, 3});

    // Tracing "negative frames": emptyCurves adds nothing, the rotation keys -4.5 and 3 come next,
    // then scaled's key 20, giving -4.5 to 20. In "a scale key on another track", mixed spans 0 to
    // 12 (translation 5 and 12, rotation 0 and 7) and scaled's 20 raises the maximum.
    const Case cases[] = {
        {"no tracks", {}, Max, -Max},
        {"tracks without keys", {SkeletonAnimationTrack(u"x"), emptyCurves}, Max, -Max},
        {"translation and rotation", {mixed}, 0, 12},
        {"a scale key on another track", {mixed, scaled}, 0, 20},
        {"negative frames", {emptyCurves, negative, scaled}, -4.5f, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonAnimation animation(u"a");
        animation.Tracks = c.tracks;
        const auto range = animation.GetAnimationFrameRange();
        EXPECT_EQ(range.Minimum, c.minimum);
        EXPECT_EQ(range.Maximum, c.maximum);
    }
}

TEST(Animation, FrameRangeOrdersSignedZerosAndPropagatesNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> frames;
        bool minimumNegative, maximumNegative;
    };
    // EXPECT_EQ treats 0.0f and -0.0f as equal, so signbit tells the zeros apart. The minimum must
    // be -0 and the maximum +0 whatever the key order, while a lone zero keeps its own sign at
    // both ends.
    const Case zeros[] = {
        {"+0 then -0", {0.0f, -0.0f}, true, false},
        {"-0 then +0", {-0.0f, 0.0f}, true, false},
        {"-0 alone", {-0.0f}, true, true},
        {"+0 alone", {0.0f}, false, false},
    };
    for (const Case& c : zeros) {
        SCOPED_TRACE(c.name);
        SkeletonAnimation animation(u"a");
        SkeletonAnimationTrack track(u"t");
        track.TranslationCurve = CurveAt<Vector3>(c.frames);
        animation.Tracks.push_back(track);
        const auto range = animation.GetAnimationFrameRange();
        EXPECT_EQ(range.Minimum, 0.0f);
        EXPECT_EQ(range.Maximum, 0.0f);
        EXPECT_EQ(std::signbit(range.Minimum), c.minimumNegative);
        EXPECT_EQ(std::signbit(range.Maximum), c.maximumNegative);
    }

    // NaN anywhere, also before later keys on later curves and tracks.
    for (const std::vector<float>& frames : {std::vector<float>{nan}, {1, nan, 5}, {nan, -100, 100}}) {
        SkeletonAnimation animation(u"a");
        SkeletonAnimationTrack first(u"t0"), second(u"t1");
        first.RotationCurve = CurveAt<Quaternion>(frames);
        first.ScaleCurve = CurveAt<Vector3>({-7});
        second.TranslationCurve = CurveAt<Vector3>({50});
        // The NaN comes on the first curve of the first track, before the -7 scale key and the 50
        // on the second track. Both ends must still be NaN, so no later key may replace a NaN once
        // it is met.
        animation.Tracks = {first, second};
        const auto range = animation.GetAnimationFrameRange();
        EXPECT_TRUE(std::isnan(range.Minimum));
        EXPECT_TRUE(std::isnan(range.Maximum));
    }
}
