// SEAnim file writer: header, bone names, per-track key blocks and notes.
// Strings are UTF-8 with a zero byte; frames and key counts share one width.
#include "export/seanim/seanim_translator.h"

#include "numerics/conversions.h"
#include "platform/binary_io.h"
#include "platform/errors.h"
#include "scene/scene.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Ostrel::Graphics3D::SEAnim {
namespace {

using Platform::BinaryWriter;
using Skeletal::SkeletonAnimation;
using Skeletal::SkeletonAnimationTrack;

// Header flag bits: one is set when at least one track has that curve, and the notes bit when
// there are notes.
constexpr std::uint8_t HasTranslations = 0x01;
constexpr std::uint8_t HasRotations = 0x02;
constexpr std::uint8_t HasScales = 0x04;
constexpr std::uint8_t HasNotes = 0x40;

// Each name ends with one zero byte after its UTF-8 bytes, so a reader scans to the terminator.
void WriteString(BinaryWriter& writer, std::u16string_view text) {
    writer.WriteUtf8(text);
    writer.Write(std::uint8_t{0});
}

std::int32_t Frame32(float frame) { return Numerics::ToInt32Saturating(frame); }

// Clamps rather than wraps: a size of 3,000,000,000 becomes 2,147,483,647, so counts stay
// non-negative.
std::int32_t Count32(std::size_t count) {
    return static_cast<std::int32_t>(std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// The header's frame count decides the width of every frame and key count. The
// last key frame alone is not enough: a key count or a note beyond it would be
// cut to the width's low bits, so the count covers all of them.
std::int32_t FrameCount(const SkeletonAnimation& animation) {
    // Starts from the range maximum, so an animation without keys still gets its declared length.
    std::int32_t count = Frame32(animation.GetAnimationFrameRange().Maximum);
    const auto cover = [&count](std::int32_t value) { count = std::max(count, value); };
    const auto coverCurve = [&cover](const auto& curve) {
        if (!curve) return;
        // The key count is covered too: 300 keys over frames 0 to 100 raise the count to 300, and
        // so to the two-byte width.
        cover(Count32(curve->KeyFrames.size()));
        for (const auto& key : curve->KeyFrames) cover(Frame32(key.Frame));
    };
    for (const SkeletonAnimationTrack& track : animation.Tracks) {
        coverCurve(track.TranslationCurve);
        coverCurve(track.RotationCurve);
        coverCurve(track.ScaleCurve);
    }
    if (animation.Actions) {
        for (const AnimationAction& action : *animation.Actions)
            for (const auto& key : action.KeyFrames) cover(Frame32(key.Frame));
    }
    return count;
}

class FrameWriter {
public:
    // The width follows the frame count: up to 255 gives 1 byte, up to 65,535 gives 2, otherwise
    // 4; a negative count also takes 1 byte.
    FrameWriter(BinaryWriter& writer, std::int32_t frameCount)
        : writer_(writer), width_(frameCount <= 0xFF ? 1 : frameCount <= 0xFFFF ? 2 : 4) {}

    // Narrow widths keep only the low bits, so with width 1 a value of 300 would be written as 44.
    void Write(std::int32_t value) {
        if (width_ == 1)
            writer_.Write(static_cast<std::uint8_t>(value));
        else if (width_ == 2)
            writer_.Write(static_cast<std::uint16_t>(value));
        else
            writer_.Write(value);
    }

    // The key count, then each key's frame and value; a missing curve counts 0.
    template <typename Curve, typename WriteValue>
    void WriteKeys(const Curve& curve, WriteValue writeValue) {
        // An absent curve still writes a zero count, because another track may have set the flag,
        // and then every track must carry the block.
        if (!curve) {
            Write(0);
            return;
        }
        Write(Count32(curve->KeyFrames.size()));
        for (const auto& key : curve->KeyFrames) {
            Write(Frame32(key.Frame));
            writeValue(key.Value);
        }
    }

private:
    BinaryWriter& writer_;
    int width_;
};

// Any transform type other than absolute or additive is written as 2.
std::uint8_t AnimationType(std::int32_t transformType) {
    if (transformType == AnimationTransformAbsolute) return 0;
    if (transformType == AnimationTransformAdditive) return 1;
    return 2;  // relative
}

}  // namespace

void SEAnimTranslator::Write(Platform::Stream& stream, const std::string&, const Graphics3DScene& scene) {
    const SkeletonAnimation* animation = scene.GetFirstInstance<SkeletonAnimation>();
    // Thrown before the writer exists, so the stream is neither written nor closed.
    if (animation == nullptr) throw Platform::InvalidDataException();

    // Computed before writing, because the header records it and FrameWriter derives the width
    // from it.
    const std::int32_t frameCount = FrameCount(*animation);
    const std::int32_t noteCount = animation->GetAnimationActionCount();
    const std::int32_t boneCount = Count32(animation->Tracks.size());

    // From here on the stream is closed when the writer finishes, on failure too.
    BinaryWriter writer(stream, BinaryWriter::OnFinish::Close);

    std::uint8_t flags = 0;
    for (const SkeletonAnimationTrack& track : animation->Tracks) {
        if (track.TranslationCurve) flags |= HasTranslations;
        if (track.RotationCurve) flags |= HasRotations;
        if (track.ScaleCurve) flags |= HasScales;
    }
    if (noteCount > 0) flags |= HasNotes;

    static constexpr char magic[6] = {'S', 'E', 'A', 'n', 'i', 'm'};
    writer.WriteBytes(std::span(reinterpret_cast<const std::uint8_t*>(magic), sizeof magic));
    writer.Write(std::uint16_t{1});
    writer.Write(std::uint16_t{0x1C});
    writer.Write(AnimationType(animation->TransformType));
    writer.Write(std::uint8_t{0});  // not looped
    writer.Write(flags);
    writer.Write(std::uint8_t{0});  // single-precision values
    writer.Write(std::uint16_t{0});
    writer.Write(animation->Framerate);
    writer.Write(frameCount);
    writer.Write(boneCount);
    writer.Write(std::uint8_t{0});  // no bone modifiers
    writer.Write(std::uint8_t{0});
    writer.Write(std::uint16_t{0});
    writer.Write(noteCount);

    std::u16string boneName;
    // Dots in bone names become underscores, so "arm.L" is written as "arm_L"; one buffer is
    // reused across tracks.
    for (const SkeletonAnimationTrack& track : animation->Tracks) {
        boneName = track.Name;
        std::replace(boneName.begin(), boneName.end(), u'.', u'_');
        WriteString(writer, boneName);
    }

    // Uses the header's frame count, so key frames and counts take the width a reader derives from
    // it.
    FrameWriter frames(writer, frameCount);
    const auto writeVector = [&writer](const Vector3& v) { writer.WriteValue(v); };
    const auto writeQuaternion = [&writer](const Quaternion& q) { writer.WriteValue(q); };
    for (const SkeletonAnimationTrack& track : animation->Tracks) {
        writer.Write(std::uint8_t{0});
        // Blocks come in the order translation, rotation, scale, and a block appears for every
        // track when its flag is set.
        if (flags & HasTranslations) frames.WriteKeys(track.TranslationCurve, writeVector);
        if (flags & HasRotations) frames.WriteKeys(track.RotationCurve, writeQuaternion);
        if (flags & HasScales) frames.WriteKeys(track.ScaleCurve, writeVector);
    }

    // Each key of each action becomes one note: its frame in the shared width, then the action's
    // name.
    if (animation->Actions) {
        for (const AnimationAction& action : *animation->Actions) {
            for (const auto& key : action.KeyFrames) {
                frames.Write(Frame32(key.Frame));
                // A missing name fails after earlier notes are already written; the writer still
                // closes the stream.
                if (!action.Name) throw Platform::ArgumentNullException("s");
                WriteString(writer, *action.Name);
            }
        }
    }

    // Finishing closes the stream, because the writer was built with OnFinish::Close.
    writer.Finish();
}

}  // namespace Ostrel::Graphics3D::SEAnim
