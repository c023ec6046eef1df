// The Cast file writer. Node sizes are measured in one pass before the first
// byte goes out, so an oversized tree leaves the stream untouched.
#include "cast/cast_writer.h"

#include "cast/node_size.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Druvo::CastWriter {

namespace {

constexpr std::uint32_t Magic = 0x74736163;  // "cast"
constexpr std::uint32_t Version = 1;

void CheckValueBytes(std::uint64_t bytes) {
    if (bytes > std::uint64_t{std::numeric_limits<std::int32_t>::max()}) throw Platform::OverflowException();
}

// Elements spread over their records are gathered a block at a time. A block
// is larger than the writer's own buffer, so it goes to the stream without
// being copied a second time.
constexpr std::size_t GatherBytes = 256 * 1024;

// n elements of Size bytes from source, stride bytes apart, packed into block.
template <std::size_t Size>
void Gather(std::uint8_t* block, const std::byte* source, std::size_t n, std::size_t stride) {
    for (std::size_t i = 0; i < n; ++i) std::memcpy(block + i * Size, source + i * stride, Size);
}
template <std::size_t Size, std::size_t Stride>
void Gather(std::uint8_t* block, const std::byte* source, std::size_t n) {
    Gather<Size>(block, source, n, Stride);
}

template <CastElement T>
void WriteBorrowed(Platform::BinaryWriter& writer, const CastBorrowedArrayProperty<T>& array) {
    CheckValueBytes(std::uint64_t{array.Count()} * sizeof(T));
    if (array.Count() == 0) return;
    if (array.Contiguous()) {
        writer.WriteBytes(std::span(reinterpret_cast<const std::uint8_t*>(array.Data()), array.Count() * sizeof(T)));
        return;
    }
    const std::size_t blockElements = std::min(GatherBytes / sizeof(T), array.Count());
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(blockElements * sizeof(T));
    for (std::size_t done = 0; done < array.Count();) {
        const std::size_t n = std::min(blockElements, array.Count() - done);
        const std::byte* source = array.Data() + done * array.Stride();
        // One field of two-field records (bone and weight of an influence) is
        // the bulk of the gathering; a fixed stride lets the loop run wide.
        if (array.Stride() == 2 * sizeof(T))
            Gather<sizeof(T), 2 * sizeof(T)>(block.get(), source, n);
        else
            Gather<sizeof(T)>(block.get(), source, n, array.Stride());
        writer.WriteBytes(std::span(block.get(), n * sizeof(T)));
        done += n;
    }
}

// An owned array is written as a borrowed view of its values.
template <CastElement T>
void WriteValues(Platform::BinaryWriter& writer, const CastProperty& property) {
    if (const auto* array = dynamic_cast<const CastArrayProperty<T>*>(&property))
        return WriteBorrowed(writer, CastBorrowedArrayProperty<T>(std::span<const T>(array->Values)));
    const auto* borrowed = dynamic_cast<const CastBorrowedArrayProperty<T>*>(&property);
    if (!borrowed) throw Platform::InvalidCastException();
    WriteBorrowed(writer, *borrowed);
}

// sizes holds the subtree's node sizes in visiting order; next is the cursor.
void WriteNode(Platform::BinaryWriter& writer, const CastNode& node, const std::vector<std::int32_t>& sizes,
               std::size_t& next) {
    writer.Write(static_cast<std::uint32_t>(node.Identifier()));
    writer.Write(sizes[next++]);
    writer.Write(node.Hash);
    writer.Write(static_cast<std::int32_t>(node.Properties.Count()));
    writer.Write(static_cast<std::int32_t>(node.Children().size()));
    for (const auto& [name, property] : node.Properties) SaveProperty(writer, name, *property);
    for (const auto& child : node.Children()) WriteNode(writer, *child, sizes, next);
}

std::vector<std::int32_t> MeasureTree(const CastNode& node) {
    std::vector<std::int32_t> sizes;
    Detail::MeasureNode(node, &sizes);
    return sizes;
}

}  // namespace

void Save(Platform::Stream& stream, const CastNode& root) {
    Platform::BinaryWriter writer(stream, Platform::BinaryWriter::OnFinish::LeaveOpen);
    try {
        Save(writer, root);
    } catch (...) {
        // Keep what was written and leave the stream open; the writing error
        // is the one the caller needs, not a second one from flushing.
        try {
            writer.Finish();
        } catch (...) {
        }
        throw;
    }
    writer.Finish();
}

void Save(Platform::BinaryWriter& writer, const CastNode& root) {
    const std::vector<std::int32_t> sizes = MeasureTree(root);
    writer.Write(Magic);
    writer.Write(Version);
    writer.Write(std::uint32_t{1});  // root count
    writer.Write(std::uint32_t{0});  // reserved
    std::size_t next = 0;
    WriteNode(writer, root, sizes, next);
}

void SaveNode(Platform::BinaryWriter& writer, const CastNode& node) {
    const std::vector<std::int32_t> sizes = MeasureTree(node);
    std::size_t next = 0;
    WriteNode(writer, node, sizes, next);
}

void SaveProperty(Platform::BinaryWriter& writer, std::u16string_view name, const CastProperty& property) {
    const std::size_t nameLength = Platform::Text::Utf8Length(name);
    if (nameLength > std::numeric_limits<std::uint16_t>::max()) throw Platform::OverflowException();
    const CastPropertyIdentifier identifier = property.Identifier();
    writer.Write(static_cast<std::uint16_t>(identifier));
    writer.Write(static_cast<std::uint16_t>(nameLength));
    writer.Write(property.ValueCount());
    writer.WriteUtf8(name);
    switch (identifier) {
        case CastPropertyIdentifier::String: {
            const auto* text = dynamic_cast<const CastStringProperty*>(&property);
            if (!text) throw Platform::InvalidCastException();
            writer.WriteUtf8(text->Value);
            writer.Write(std::uint8_t{0});
            return;
        }
        case CastPropertyIdentifier::Byte: return WriteValues<std::uint8_t>(writer, property);
        case CastPropertyIdentifier::Short: return WriteValues<std::uint16_t>(writer, property);
        case CastPropertyIdentifier::Integer32: return WriteValues<std::uint32_t>(writer, property);
        case CastPropertyIdentifier::Integer64: return WriteValues<std::uint64_t>(writer, property);
        case CastPropertyIdentifier::Float: return WriteValues<float>(writer, property);
        case CastPropertyIdentifier::Double: return WriteValues<double>(writer, property);
        case CastPropertyIdentifier::Vector2: return WriteValues<Ostrel::Vector2>(writer, property);
        case CastPropertyIdentifier::Vector3: return WriteValues<Ostrel::Vector3>(writer, property);
        case CastPropertyIdentifier::Vector4: return WriteValues<Ostrel::Vector4>(writer, property);
    }
    throw Platform::NotSupportedException();
}

}  // namespace Druvo::CastWriter
