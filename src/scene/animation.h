// The animation side of the scene: a skeletal animation with per-bone curves of
// key frames and named notification actions. Plain data; the two queries below
// are the only behaviour.
#pragma once

#include "numerics/vectors.h"
#include "scene/graphics3d_object.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Graphics3D {

class Graphics3DScene;

namespace Skeletal {
class Skeleton;
}

template <typename TFrame, typename TValue>
struct AnimationKeyFrame {
    TFrame Frame{};
    TValue Value{};
};

template <typename V>
class AnimationCurve {
public:
    // In the order they were added.
    std::vector<AnimationKeyFrame<float, V>> KeyFrames;
    // 0 and 1 defer to the animation's TransformType; other values replace it
    // for this curve.
    std::int32_t TransformType = 0;
};

// Called with the scene when the notification fires; writers export only the
// frames and the name.
using AnimationActionCallback = std::function<void(Graphics3DScene&)>;

class AnimationAction {
public:
    // May be absent ("null"): writers that encode it refuse that.
    std::optional<std::u16string> Name;
    std::vector<AnimationKeyFrame<float, AnimationActionCallback>> KeyFrames;
};

// Values of Animation::TransformType (and of a curve's own mode) that the
// translators tell apart; every other value is relative.
inline constexpr std::int32_t AnimationTransformAbsolute = 3;
inline constexpr std::int32_t AnimationTransformAdditive = 4;

class Animation : public Graphics3DObject {
public:
    // Abstract: only SkeletonAnimation is created.
    ~Animation() override = 0;

    // May be absent.
    std::optional<std::vector<AnimationAction>> Actions;
    // Frames per second.
    float Framerate = 30.0f;
    // 3 absolute, 4 additive, anything else relative.
    std::int32_t TransformType = 0;

    // Key frames over all actions; 0 without an action list. A total beyond
    // Int32 throws OverflowException.
    std::int32_t GetAnimationActionCount() const;

protected:
    explicit Animation(std::u16string name) : Graphics3DObject(std::move(name)) {}
};

namespace Skeletal {

// One animated bone; each curve may be absent.
class SkeletonAnimationTrack {
public:
    SkeletonAnimationTrack() = default;
    explicit SkeletonAnimationTrack(std::u16string name) : Name(std::move(name)) {}

    // The animated bone's name.
    std::u16string Name;
    std::optional<AnimationCurve<Vector3>> TranslationCurve;
    std::optional<AnimationCurve<Vector3>> ScaleCurve;
    std::optional<AnimationCurve<Quaternion>> RotationCurve;
};

struct AnimationFrameRange {
    float Minimum;
    float Maximum;
};

class SkeletonAnimation final : public Animation {
public:
    explicit SkeletonAnimation(std::u16string name) : Animation(std::move(name)) {}

    // Owned elsewhere (a model, or another root of the scene).
    Ostrel::Graphics3D::Skeletal::Skeleton* Skeleton = nullptr;
    std::vector<SkeletonAnimationTrack> Tracks;

    // Lowest and highest key frame over the translation, rotation and scale
    // curves of every track, by IEEE 754-2019 minimum/maximum: a NaN frame
    // makes both NaN, and -0 is below +0. Without keys: (FLT_MAX, -FLT_MAX).
    AnimationFrameRange GetAnimationFrameRange() const;
};

}  // namespace Skeletal
}  // namespace Ostrel::Graphics3D
