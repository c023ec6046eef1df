// Reads Cast files back for assertions, checking every size field against the
// bytes that are actually there.
#include "support/cast_reader.h"

#include <fstream>
#include <iterator>

namespace Sorvane::Testing {
namespace {

// Every layout error goes through here, so each message starts with the same prefix;
// ReadCastFile's open failure is the one error without it.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("bad Cast file: " + what); }

// Bytes per value of each kind, used to size a property's value run. String gives 0 because a
// string ends at its zero byte rather than at a count. A kind outside the enum, which the cast
// from the file's 16-bit word allows, falls past the switch and fails.
std::size_t ElementSize(CastType type) {
    switch (type) {
        case CastType::Byte: return 1;
        case CastType::Short: return 2;
        case CastType::Integer32:
        case CastType::Float: return 4;
        case CastType::Integer64:
        case CastType::Double:
        case CastType::Vector2: return 8;
        case CastType::Vector3: return 12;
        case CastType::Vector4: return 16;
        case CastType::String: return 0;
    }
    Fail("unknown property type " + std::to_string(static_cast<unsigned>(type)));
}

// A read position over a fixed span. Every read goes through Take, so running past the end throws
// instead of reading out of bounds.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    template <typename T>
    T Read() {
        T value;
        std::memcpy(&value, Take(sizeof(T)).data(), sizeof(T));
        return value;
    }
    std::span<const std::uint8_t> Take(std::size_t n) {
        // The check compares the remaining bytes rather than position_ + n, so a huge n cannot
        // wrap around. position_ never passes the size, so the subtraction cannot underflow.
        if (bytes_.size() - position_ < n) Fail("cut short at " + std::to_string(position_));
        const auto taken = bytes_.subspan(position_, n);
        position_ += n;
        return taken;
    }
    std::size_t Position() const { return position_; }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// A property is a 16-bit kind, a 16-bit name length, a signed 32-bit value count, the name bytes,
// then the values; a Vector3 with count 2, for example, takes 8 bytes plus the name plus 24.
CastValueProperty ReadProperty(Cursor& cursor) {
    CastValueProperty property;
    property.Type = static_cast<CastType>(cursor.Read<std::uint16_t>());
    const std::uint16_t nameLength = cursor.Read<std::uint16_t>();
    const std::int32_t count = cursor.Read<std::int32_t>();
    if (count < 0) Fail("negative value count");
    property.ValueCount = static_cast<std::uint32_t>(count);
    const auto name = cursor.Take(nameLength);
    property.Name.assign(name.begin(), name.end());
    if (property.Type == CastType::String) {
        if (count != 1) Fail("string property '" + property.Name + "' with value count " + std::to_string(count));
        for (;;) {
            // The terminator is consumed but not stored; a string that reaches the end without one
            // fails inside Read.
            const std::uint8_t byte = cursor.Read<std::uint8_t>();
            if (byte == 0) break;
            property.Raw.push_back(byte);
        }
    } else {
        const auto values = cursor.Take(ElementSize(property.Type) * property.ValueCount);
        property.Raw.assign(values.begin(), values.end());
    }
    return property;
}

// The header is identifier, size, hash, property count and child count, 24 bytes in all, hence the
// minimum of 24; size covers the header, the properties and every nested child.
CastNodeRecord ReadNode(Cursor& cursor) {
    const std::size_t start = cursor.Position();
    CastNodeRecord node;
    node.Identifier = cursor.Read<std::uint32_t>();
    const std::int32_t size = cursor.Read<std::int32_t>();
    node.Hash = cursor.Read<std::uint64_t>();
    const std::int32_t propertyCount = cursor.Read<std::int32_t>();
    const std::int32_t childCount = cursor.Read<std::int32_t>();
    if (size < 24 || propertyCount < 0 || childCount < 0) Fail("bad node header at " + std::to_string(start));
    // This check comes before the properties are read, so a size past the end is reported as such
    // rather than as a cut-short read.
    if (cursor.Size() - start < static_cast<std::size_t>(size)) Fail("node larger than the file");
    for (std::int32_t i = 0; i < propertyCount; ++i) node.Properties.push_back(ReadProperty(cursor));
    for (std::int32_t i = 0; i < childCount; ++i) node.Children.push_back(ReadNode(cursor));
    if (cursor.Position() - start != static_cast<std::size_t>(size)) {
        Fail("node " + node.Kind() + " announces " + std::to_string(size) + " bytes but holds " +
             std::to_string(cursor.Position() - start));
    }
    return node;
}

}  // namespace

std::string CastValueProperty::String() const {
    if (Type != CastType::String) Fail("property '" + Name + "' is not a string");
    return std::string(Raw.begin(), Raw.end());
}

void CastValueProperty::CheckElement(std::size_t size) const {
    // Only the element size is compared, so T = float passes for Integer32 as well as for Float;
    // strings never pass.
    if (Type == CastType::String || ElementSize(Type) != size) {
        Fail("property '" + Name + "' does not hold elements of " + std::to_string(size) + " bytes");
    }
}

std::string CastNodeRecord::Kind() const {
    std::string kind(4, '\0');
    // Copying the word back out restores its four bytes exactly as they stood in the file,
    // whatever the host's byte order.
    std::memcpy(kind.data(), &Identifier, 4);
    return kind;
}

std::string CastNodeRecord::PropertyNames() const {
    std::string names;
    for (const CastValueProperty& property : Properties) {
        if (!names.empty()) names += ',';
        names += property.Name;
    }
    return names;
}

// When names repeat, the first match wins; nullptr when none matches.
const CastValueProperty* CastNodeRecord::Find(std::string_view name) const {
    for (const CastValueProperty& property : Properties) {
        if (property.Name == name) return &property;
    }
    return nullptr;
}

const CastValueProperty& CastNodeRecord::Property(std::string_view name) const {
    const CastValueProperty* property = Find(name);
    if (property == nullptr) Fail("node " + Kind() + " has no property '" + std::string(name) + "'");
    return *property;
}

// The pointers point into Children and stay valid only while this record and its Children are
// unchanged.
std::vector<const CastNodeRecord*> CastNodeRecord::ChildrenOfKind(std::string_view kind) const {
    std::vector<const CastNodeRecord*> found;
    for (const CastNodeRecord& child : Children) {
        if (child.Kind() == kind) found.push_back(&child);
    }
    return found;
}

CastNodeRecord ParseCast(std::span<const std::uint8_t> bytes) {
    Cursor cursor(bytes);
    // The header is four 32-bit words: the magic, version 1, a root count of 1, and one word that
    // is read but not checked.
    if (cursor.Read<std::uint32_t>() != 0x74736163) Fail("magic");
    if (cursor.Read<std::uint32_t>() != 1) Fail("version");
    if (cursor.Read<std::uint32_t>() != 1) Fail("root count");
    cursor.Read<std::uint32_t>();
    CastNodeRecord root = ReadNode(cursor);
    if (cursor.Position() != cursor.Size()) Fail("bytes after the root node");
    return root;
}

CastNodeRecord ReadCastFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseCast(bytes);
}

}  // namespace Sorvane::Testing
