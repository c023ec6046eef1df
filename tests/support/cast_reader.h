// A small reader of Cast files for test assertions: the node tree with its
// typed properties, checked for a consistent layout while it is read.
#pragma once

#include "numerics/vectors.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Sorvane::Testing {

// Property value kinds as the file writes them.
enum class CastType : std::uint16_t {
    Byte = 0x62,
    Short = 0x68,
    Integer32 = 0x69,
    Integer64 = 0x6C,
    Float = 0x66,
    Double = 0x64,
    String = 0x73,
    Vector2 = 0x7632,
    Vector3 = 0x7633,
    Vector4 = 0x7634,
};

struct CastValueProperty {
    CastType Type{};
    std::string Name;  // UTF-8
    std::uint32_t ValueCount = 0;
    std::vector<std::uint8_t> Raw;  // the value bytes (a string without its zero byte)

    // The string value (UTF-8); fails for other kinds.
    std::string String() const;
    // The values as T; fails when T's size does not match the kind.
    template <typename T>
    std::vector<T> Values() const {
        CheckElement(sizeof(T));
        std::vector<T> values(ValueCount);
        if (!values.empty()) std::memcpy(values.data(), Raw.data(), Raw.size());
        return values;
    }
    // The single value of a one-value array.
    template <typename T>
    T Single() const {
        const std::vector<T> values = Values<T>();
        if (values.size() != 1) throw std::runtime_error("property '" + Name + "' does not hold one value");
        return values[0];
    }

private:
    void CheckElement(std::size_t size) const;
};

struct CastNodeRecord {
    std::uint32_t Identifier = 0;
    std::uint64_t Hash = 0;
    std::vector<CastValueProperty> Properties;
    std::vector<CastNodeRecord> Children;

    // The four letters of the identifier ("root", "modl", "mesh", ...).
    std::string Kind() const;
    // The property names in file order, joined with ',' ("vp,vn,vt,...").
    std::string PropertyNames() const;
    const CastValueProperty* Find(std::string_view name) const;
    // Fails when the property is missing.
    const CastValueProperty& Property(std::string_view name) const;
    std::vector<const CastNodeRecord*> ChildrenOfKind(std::string_view kind) const;
};

// The whole file; fails with std::runtime_error on any inconsistency (bad
// magic, a node size that is not the node's byte count, bytes left over, a
// string without terminator, a count that does not match the value bytes).
CastNodeRecord ParseCast(std::span<const std::uint8_t> bytes);
CastNodeRecord ReadCastFile(const std::string& path);

}  // namespace Sorvane::Testing
