// The two animation queries: notification count and key-frame range.
#include "scene/animation.h"

#include "platform/errors.h"

#include <cmath>
#include <limits>

namespace Ostrel::Graphics3D {

namespace {

// IEEE 754-2019 minimum and maximum: NaN wins, and -0 is below +0.
// (std::min and std::fmin do neither.)
float Minimum(float x, float y) {
    // NaN is checked first, so once the running minimum is NaN every later call returns it.
    if (std::isnan(x)) return x;
    if (std::isnan(y)) return y;
    if (x < y) return x;
    if (y < x) return y;
    // Equal values differ at most in the sign of zero, and the signed one counts as smaller:
    // Minimum(+0, -0) gives -0.
    return std::signbit(x) ? x : y;
}

float Maximum(float x, float y) {
    if (std::isnan(x)) return x;
    if (std::isnan(y)) return y;
    if (x > y) return x;
    if (y > x) return y;
    // Mirrored: Maximum(-0, +0) gives +0.
    return std::signbit(x) ? y : x;
}

}  // namespace

Animation::~Animation() = default;

std::int32_t Animation::GetAnimationActionCount() const {
    if (!Actions) return 0;
    // A 64-bit total checked after each action catches the overflow before the cast to Int32.
    std::int64_t total = 0;
    for (const AnimationAction& action : *Actions) {
        total += static_cast<std::int64_t>(action.KeyFrames.size());
        if (total > std::numeric_limits<std::int32_t>::max()) throw Platform::OverflowException();
    }
    return static_cast<std::int32_t>(total);
}

namespace Skeletal {

AnimationFrameRange SkeletonAnimation::GetAnimationFrameRange() const {
    // Each bound starts at the opposite extreme, so the first key frame replaces both.
    AnimationFrameRange range{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    // Generic because the curves hold Vector3 or Quaternion keys; an absent curve adds nothing.
    const auto take = [&range](const auto& curve) {
        if (!curve) return;
        for (const auto& key : curve->KeyFrames) {
            range.Minimum = Minimum(range.Minimum, key.Frame);
            range.Maximum = Maximum(range.Maximum, key.Frame);
        }
    };
    for (const SkeletonAnimationTrack& track : Tracks) {
        take(track.TranslationCurve);
        take(track.RotationCurve);
        take(track.ScaleCurve);
    }
    return range;
}

}  // namespace Skeletal
}  // namespace Ostrel::Graphics3D
