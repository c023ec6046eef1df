// Vector and quaternion values: consecutive 32-bit floats, stored and written
// in X, Y, Z, W order, with no padding (they are read and written as raw images).
#pragma once

namespace Ostrel::Numerics {

struct Vector2 {
    float X = 0, Y = 0;
    friend bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector3 {
    float X = 0, Y = 0, Z = 0;
    friend bool operator==(const Vector3&, const Vector3&) = default;
    friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
    friend Vector3 operator*(Vector3 a, float s) { return {a.X * s, a.Y * s, a.Z * s}; }
};

struct Vector4 {
    float X = 0, Y = 0, Z = 0, W = 0;
    friend bool operator==(const Vector4&, const Vector4&) = default;
};

struct Quaternion {
    float X = 0, Y = 0, Z = 0, W = 0;
    friend bool operator==(const Quaternion&, const Quaternion&) = default;
    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
};

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16 && sizeof(Quaternion) == 16);

}  // namespace Ostrel::Numerics

namespace Ostrel {
using Numerics::Quaternion;
using Numerics::Vector2;
using Numerics::Vector3;
using Numerics::Vector4;
}  // namespace Ostrel
