// Packed vertex attribute decoding. Values are decoded in single precision in
// a fixed order of operations so that every converted vertex is bit-exact.
#include "resources/mesh_resource_attribute.h"

#include "numerics/conversions.h"
#include "platform/errors.h"

#include <cmath>
#include <string>

namespace Sorvane::Resources {
namespace {

using Ostrel::Numerics::WrapAdd;
using Ostrel::Numerics::WrapMul;

// The attribute's bytes from its first byte to the end of the buffer, read
// component by component; each read is bounded by the buffer's end only.
class ComponentCursor {
public:
    explicit ComponentCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    template <typename T>
    T Next() {
        if (bytes_.size() - used_ < sizeof(T)) throw Platform::ArgumentOutOfRangeException::ForParameter("length");
        T value;
        std::memcpy(&value, bytes_.data() + used_, sizeof(T));
        used_ += sizeof(T);
        return value;
    }

    // Byte components index the buffer directly.
    std::uint8_t ByteAt(std::size_t i) const {
        if (bytes_.size() <= i) throw Platform::IndexOutOfRangeException();
        return bytes_[i];
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t used_ = 0;
};

}  // namespace

void MeshResourceAttribute::Read(std::int32_t index) {
    const std::int32_t start = WrapAdd(WrapMul(index, stride_), attribute_.Offset);
    if (start < 0 || static_cast<std::size_t>(start) > buffer_.size()) {
        throw Platform::ArgumentOutOfRangeException();
    }
    ComponentCursor cursor(buffer_.subspan(static_cast<std::size_t>(start)));

    // Each component is stored as soon as it is decoded: a failing read
    // leaves the earlier ones in place.
    const auto readAll = [&](std::int32_t count, auto next) {
        componentCount_ = count;
        for (std::int32_t c = 0; c < count; ++c) current_[static_cast<std::size_t>(c)] = next();
    };

    switch (attribute_.Type) {
    case 0:
    case 1:
    case 2:
    case 3:
        readAll(attribute_.Type + 1, [&] { return static_cast<double>(cursor.Next<float>()); });
        break;
    case 4: {
        // Colour order: X, Y, Z from bytes 2, 1, 0, W from byte 3.
        static constexpr std::size_t order[4] = {2, 1, 0, 3};
        std::size_t c = 0;
        readAll(4, [&] { return static_cast<double>(static_cast<float>(cursor.ByteAt(order[c++])) / 255.0f); });
        break;
    }
    case 5: {
        std::size_t c = 0;
        readAll(4, [&] { return static_cast<double>(cursor.ByteAt(c++)); });
        break;
    }
    case 7:
        readAll(2, [&] { return static_cast<double>(cursor.Next<std::int16_t>()); });
        break;
    case 8:
        readAll(4, [&] { return static_cast<double>(cursor.Next<std::int16_t>()); });
        break;
    case 13:
        readAll(4, [&] { return static_cast<double>(cursor.Next<std::uint16_t>()); });
        break;
    case 15:
        readAll(1, [&] { return static_cast<double>(cursor.Next<std::uint32_t>()); });
        break;
    default:
        throw Platform::NotSupportedException("Unsupported attribute type: " + std::to_string(attribute_.Type));
    }
}

AttributeLanes MeshResourceAttribute::ReadLanes(std::int32_t index) {
    Read(index);
    if (attribute_.Type != 13 && attribute_.Type != 15) return {};
    // The first component is an exact unsigned integer in both types.
    const auto first = static_cast<std::uint32_t>(current_[0]);
    return {first, first, first, first};
}

void DecodeVertex(std::int32_t index, MeshResourceAttribute& position, MeshResourceAttribute& normal,
                  MeshResourceAttribute& uv, Ostrel::Vector3& decodedPosition, Ostrel::Vector3& decodedNormal,
                  Ostrel::Vector2& decodedUv) {
    // Multiplications by the single-precision reciprocals, not divisions.
    constexpr float K16 = 1.0f / 32767.0f;
    constexpr float K12 = 1.0f / 4095.0f;

    position.Read(index);
    const AttributeLanes lanes = normal.Read<AttributeLanes>(index);
    uv.Read(index);

    const Ostrel::Vector3 p{position.CurrentXSingle() * K16, position.CurrentYSingle() * K16,
                            position.CurrentZSingle() * K16};

    float x = position.CurrentWSingle() * K16;
    float y = static_cast<float>(lanes[0] & 0x3FFu) / 1023.0f * 2.0f - 1.0f;
    const float z = (1.0f - std::fabs(x)) - std::fabs(y);
    if (z < 0.0f) {
        // Fold the lower hemisphere back; both from the unfolded values.
        const float foldedX = (1.0f - std::fabs(y)) * (x >= 0.0f ? 1.0f : -1.0f);
        const float foldedY = (1.0f - std::fabs(x)) * (y >= 0.0f ? 1.0f : -1.0f);
        x = foldedX;
        y = foldedY;
    }
    const float length = std::sqrt((x * x + y * y) + z * z);

    decodedPosition = p;
    decodedNormal = {x / length, y / length, z / length};
    decodedUv = {uv.CurrentXSingle() * K12, uv.CurrentYSingle() * K12};
}

}  // namespace Sorvane::Resources
