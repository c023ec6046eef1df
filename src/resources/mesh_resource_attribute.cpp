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

// `count` little-endian components of T from the front of bytes, which must hold them.
template <typename T>
void LoadComponents(const std::uint8_t* bytes, std::size_t count, std::array<double, 4>& current) {
    for (std::size_t c = 0; c < count; ++c) {
        T value;
        std::memcpy(&value, bytes + c * sizeof(T), sizeof(T));
        current[c] = static_cast<double>(value);
    }
}

}  // namespace

bool MeshResourceAttribute::ReadWhole(std::span<const std::uint8_t> bytes) {
    // Bytes a type's components span; 0 for the types that are not decoded.
    static constexpr std::array<std::uint8_t, 17> spans = {4, 8, 12, 16, 4, 4, 0, 4, 8, 0, 0, 0, 0, 8, 0, 4, 0};
    const std::int32_t type = attribute_.Type;
    if (type < 0 || static_cast<std::size_t>(type) >= spans.size()) return false;
    const std::size_t needed = spans[static_cast<std::size_t>(type)];
    if (needed == 0 || bytes.size() < needed) return false;
    const std::uint8_t* data = bytes.data();
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
        componentCount_ = type + 1;
        LoadComponents<float>(data, static_cast<std::size_t>(type + 1), current_);
        return true;
    case 4:
        componentCount_ = 4;
        current_ = {static_cast<double>(static_cast<float>(data[2]) / 255.0f),
                    static_cast<double>(static_cast<float>(data[1]) / 255.0f),
                    static_cast<double>(static_cast<float>(data[0]) / 255.0f),
                    static_cast<double>(static_cast<float>(data[3]) / 255.0f)};
        return true;
    case 5:
        componentCount_ = 4;
        current_ = {static_cast<double>(data[0]), static_cast<double>(data[1]), static_cast<double>(data[2]),
                    static_cast<double>(data[3])};
        return true;
    case 7:
        componentCount_ = 2;
        LoadComponents<std::int16_t>(data, 2, current_);
        return true;
    case 8:
        componentCount_ = 4;
        LoadComponents<std::int16_t>(data, 4, current_);
        return true;
    case 13:
        componentCount_ = 4;
        LoadComponents<std::uint16_t>(data, 4, current_);
        return true;
    case 15:
        componentCount_ = 1;
        LoadComponents<std::uint32_t>(data, 1, current_);
        return true;
    default:
        return false;
    }
}

void MeshResourceAttribute::Read(std::int32_t index) {
    const std::int32_t start = WrapAdd(WrapMul(index, stride_), attribute_.Offset);
    if (start < 0 || static_cast<std::size_t>(start) > buffer_.size()) {
        throw Platform::ArgumentOutOfRangeException();
    }
    const std::span<const std::uint8_t> bytes = buffer_.subspan(static_cast<std::size_t>(start));
    // The common case: every component present, read without a check each.
    if (ReadWhole(bytes)) return;
    ComponentCursor cursor(bytes);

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
