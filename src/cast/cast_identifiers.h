// The kinds of Cast nodes and of Cast property values, with the numbers the
// file carries for them.
#pragma once

#include <cstdint>

namespace Druvo {

// Four ASCII letters, the first in the lowest byte: written little-endian the
// value reads as its letters.
enum class CastNodeIdentifier : std::uint32_t {
    Root = 0x746F6F72,               // root
    Model = 0x6C646F6D,              // modl
    Mesh = 0x6873656D,               // mesh
    Skeleton = 0x6C656B73,           // skel
    Bone = 0x656E6F62,               // bone
    Animation = 0x6D696E61,          // anim
    Curve = 0x76727563,              // curv
    NotificationTrack = 0x6669746E,  // ntif
    Material = 0x6C74616D,           // matl
    Metadata = 0x6174656D,           // meta
};

enum class CastPropertyIdentifier : std::uint16_t {
    Byte = 0x62,       // b
    Short = 0x68,      // h
    Integer32 = 0x69,  // i
    Integer64 = 0x6C,  // l
    Float = 0x66,      // f
    Double = 0x64,     // d
    String = 0x73,     // s
    Vector2 = 0x7632,  // v2
    Vector3 = 0x7633,  // v3
    Vector4 = 0x7634,  // v4
};

}  // namespace Druvo
