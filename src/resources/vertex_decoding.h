// Decoding of packed vertex attributes: a cursor over one attribute of one
// vertex buffer, and the position/normal/UV decoding of a whole vertex.
#pragma once

#include "numerics/vectors.h"
#include "resources/mesh_attribute.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace Sorvane::Resources {

// Four unsigned 32-bit lanes, the result of MeshResourceAttribute::Read<T>.
using AttributeLanes = std::array<std::uint32_t, 4>;

// Reads one attribute of vertex after vertex out of a vertex buffer. The
// buffer is viewed, not owned: it must outlive the cursor.
class MeshResourceAttribute {
public:
    MeshResourceAttribute(std::span<const std::uint8_t> buffer, const AssetParsers::MeshAttribute& attribute,
                          std::int32_t stride)
        : buffer_(buffer), attribute_(attribute), stride_(stride) {}

    std::span<const std::uint8_t> Buffer() const { return buffer_; }
    const AssetParsers::MeshAttribute& Attribute() const { return attribute_; }
    std::int32_t Stride() const { return stride_; }

    // Components decoded by the last read; a read overwrites only the
    // components its type carries.
    double CurrentX() const { return current_[0]; }
    double CurrentY() const { return current_[1]; }
    double CurrentZ() const { return current_[2]; }
    double CurrentW() const { return current_[3]; }
    float CurrentXSingle() const { return static_cast<float>(current_[0]); }
    float CurrentYSingle() const { return static_cast<float>(current_[1]); }
    float CurrentZSingle() const { return static_cast<float>(current_[2]); }
    float CurrentWSingle() const { return static_cast<float>(current_[3]); }
    std::int32_t ComponentCount() const { return componentCount_; }

    // Decodes the attribute of vertex `index` into the current components.
    void Read(std::int32_t index);

    // Read(index), then the first component as four unsigned 32-bit lanes for
    // UInt16x4 and UInt32; all lanes 0 for every other type.
    // T is any 16-byte plain value made of those four lanes.
    template <typename T>
    T Read(std::int32_t index) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == sizeof(AttributeLanes));
        const AttributeLanes lanes = ReadLanes(index);
        T result;
        std::memcpy(&result, lanes.data(), sizeof(T));
        return result;
    }

private:
    AttributeLanes ReadLanes(std::int32_t index);

    std::span<const std::uint8_t> buffer_;
    AssetParsers::MeshAttribute attribute_;
    std::int32_t stride_;
    std::array<double, 4> current_{};
    std::int32_t componentCount_ = 0;
};

// Positions (and the normal's x) are signed 16-bit units, UVs 12-bit units;
// decoding multiplies by these single-precision reciprocals, not divides.
inline constexpr float PositionUnit = 1.0f / 32767.0f;
inline constexpr float UVUnit = 1.0f / 4095.0f;

// The normal's y in octahedral coordinates, from the low 10 bits of lane.
inline float OctahedralY(std::uint32_t lane) { return static_cast<float>(lane & 0x3FFu) / 1023.0f * 2.0f - 1.0f; }

// The direction (not of unit length) of octahedral coordinates x and y in [-1, 1].
inline Ostrel::Vector3 OctahedralDirection(float x, float y) {
    const float z = (1.0f - std::fabs(x)) - std::fabs(y);
    // The lower hemisphere folds back, both from the unfolded values. Both
    // are computed and one is chosen: the side is as good as random.
    const float foldedX = (1.0f - std::fabs(y)) * (x >= 0.0f ? 1.0f : -1.0f);
    const float foldedY = (1.0f - std::fabs(x)) * (y >= 0.0f ? 1.0f : -1.0f);
    const bool fold = z < 0.0f;
    return {fold ? foldedX : x, fold ? foldedY : y, z};
}

// The direction scaled to unit length: each coordinate over the length.
inline Ostrel::Vector3 UnitLength(Ostrel::Vector3 d) {
    const float length = std::sqrt((d.X * d.X + d.Y * d.Y) + d.Z * d.Z);
    return {d.X / length, d.Y / length, d.Z / length};
}

// The unit normal of octahedral coordinates: x in [-1, 1], y from the low
// 10 bits of lane.
inline Ostrel::Vector3 OctahedralNormal(float x, std::uint32_t lane) {
    return UnitLength(OctahedralDirection(x, OctahedralY(lane)));
}

// Decodes vertex `index` through the position, normal and UV cursors: the
// position from signed 16-bit units, the unit normal from its octahedral
// encoding (one coordinate in the position's W, the other in the low 10 bits
// of the normal attribute), the UV from 12-bit units. The outputs are written
// only when all three reads succeed.
void ReadVertex(std::int32_t index, MeshResourceAttribute& position, MeshResourceAttribute& normal,
                  MeshResourceAttribute& uv, Ostrel::Vector3& decodedPosition, Ostrel::Vector3& decodedNormal,
                  Ostrel::Vector2& decodedUv);

}  // namespace Sorvane::Resources
