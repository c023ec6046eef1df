// Packed vertex attribute decoding. Values are decoded in single precision in
// a fixed order of operations so that every converted vertex is bit-exact.
#include "resources/vertex_decoding.h"

#include "io/little_endian.h"
#include "numerics/conversions.h"
#include "platform/errors.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Sorvane::Resources {
namespace {

using AssetParsers::AttributeSizes;
using AssetParsers::AttributeType;
using AssetParsers::AttributeTypeCount;
using AssetParsers::AttributeTypeSize;
using Ostrel::Numerics::WrapAdd;
using Ostrel::Numerics::WrapMul;

// The bytes that X, Y, Z and W of a Bgra8UNorm attribute come from.
constexpr std::array<std::size_t, 4> BgraOrder = {2, 1, 0, 3};

template <typename T>
void LoadComponents(const std::uint8_t* bytes, std::size_t count, std::array<double, 4>& components) {
    for (std::size_t c = 0; c < count; ++c) {
        components[c] = static_cast<double>(Ostrel::IO::LoadLittleEndian<T>(bytes + c * sizeof(T)));
    }
}

// The `count` components of a decoded type from `bytes`, which hold all of them.
void Decode(AttributeType type, const std::uint8_t* bytes, std::size_t count, std::array<double, 4>& components) {
    switch (type) {
    case AttributeType::Float1:
    case AttributeType::Float2:
    case AttributeType::Float3:
    case AttributeType::Float4:
        LoadComponents<float>(bytes, count, components);
        return;
    case AttributeType::Bgra8UNorm:
        for (std::size_t c = 0; c < count; ++c) {
            components[c] = static_cast<double>(static_cast<float>(bytes[BgraOrder[c]]) / 255.0f);
        }
        return;
    case AttributeType::UInt8x4:
        LoadComponents<std::uint8_t>(bytes, count, components);
        return;
    case AttributeType::Int16x2:
    case AttributeType::Int16x4:
        LoadComponents<std::int16_t>(bytes, count, components);
        return;
    case AttributeType::UInt16x4:
        LoadComponents<std::uint16_t>(bytes, count, components);
        return;
    case AttributeType::UInt32:
        LoadComponents<std::uint32_t>(bytes, count, components);
        return;
    default:
        return;  // undecoded types are refused before they get here
    }
}

// An attribute whose bytes the buffer's end cuts short: the components that
// are whole are stored in order; the first that is not fails as a read of
// its width does (a byte as an array index, anything wider as a length).
[[noreturn]] void StoreWholeComponents(AttributeType type, AttributeTypeSize size, std::span<const std::uint8_t> bytes,
                                       std::array<double, 4>& current) {
    std::array<std::uint8_t, 16> padded{};
    std::copy(bytes.begin(), bytes.end(), padded.begin());
    std::array<double, 4> decoded{};
    Decode(type, padded.data(), size.Components, decoded);
    const std::size_t width = size.Bytes / size.Components;
    for (std::size_t c = 0;; ++c) {
        const std::size_t end = type == AttributeType::Bgra8UNorm ? BgraOrder[c] + 1 : (c + 1) * width;
        if (end > bytes.size()) {
            if (width == 1) throw Platform::IndexOutOfRangeException();
            throw Platform::ArgumentOutOfRangeException::ForParameter("length");
        }
        current[c] = decoded[c];
    }
}

}  // namespace

void MeshResourceAttribute::Read(std::int32_t index) {
    const std::int32_t start = WrapAdd(WrapMul(index, stride_), attribute_.Offset);
    if (start < 0 || static_cast<std::size_t>(start) > buffer_.size()) {
        throw Platform::ArgumentOutOfRangeException();
    }
    const auto code = static_cast<std::size_t>(attribute_.Type);
    const AttributeTypeSize size = code < AttributeTypeCount ? AttributeSizes[code] : AttributeTypeSize{0, 0};
    if (size.Components == 0) throw Platform::NotSupportedException("Unsupported attribute type: " + std::to_string(code));
    componentCount_ = size.Components;
    const std::span<const std::uint8_t> bytes = buffer_.subspan(static_cast<std::size_t>(start));
    if (bytes.size() < size.Bytes) StoreWholeComponents(attribute_.Type, size, bytes, current_);
    Decode(attribute_.Type, bytes.data(), size.Components, current_);
}

AttributeLanes MeshResourceAttribute::ReadLanes(std::int32_t index) {
    Read(index);
    if (attribute_.Type != AttributeType::UInt16x4 && attribute_.Type != AttributeType::UInt32) return {};
    // The first component is an exact unsigned integer in both types.
    const auto first = static_cast<std::uint32_t>(current_[0]);
    return {first, first, first, first};
}

void ReadVertex(std::int32_t index, MeshResourceAttribute& position, MeshResourceAttribute& normal,
                  MeshResourceAttribute& uv, Ostrel::Vector3& decodedPosition, Ostrel::Vector3& decodedNormal,
                  Ostrel::Vector2& decodedUv) {
    position.Read(index);
    const AttributeLanes lanes = normal.Read<AttributeLanes>(index);
    uv.Read(index);

    decodedPosition = {position.CurrentXSingle() * PositionUnit, position.CurrentYSingle() * PositionUnit,
                       position.CurrentZSingle() * PositionUnit};
    decodedNormal = OctahedralNormal(position.CurrentWSingle() * PositionUnit, lanes[0]);
    decodedUv = {uv.CurrentXSingle() * UVUnit, uv.CurrentYSingle() * UVUnit};
}

}  // namespace Sorvane::Resources
