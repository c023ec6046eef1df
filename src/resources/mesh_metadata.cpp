// Parsing of the "rend::MeshMetadata" record.
#include "resources/mesh_metadata.h"

#include "io/span_reader.h"
#include "numerics/conversions.h"

#include <span>

namespace Sorvane::Metadatas {
namespace {

using Ostrel::IO::SeekMode;
using Ostrel::IO::SpanReader;

MeshFileLayout ReadLayout(SpanReader& reader, bool listed) {
    MeshFileLayout layout;
    for (std::int32_t& word : layout.Words) word = reader.Read<std::int32_t>();
    layout.IsListed = listed;
    return layout;
}

// A length-prefixed block that nothing reads; the length is signed, so a
// negative one moves back.
void SkipBlock(SpanReader& reader) {
    const auto length = reader.Read<std::int32_t>();
    reader.Seek(Ostrel::Numerics::WrapAdd(reader.Position(), length), SeekMode::Begin);
}

}  // namespace

void MeshMetadata::Parse(std::span<const std::uint8_t> record) {
    SpanReader reader(record);
    reader.Read<std::uint32_t>();
    reader.Read<std::uint32_t>();
    Vectors[0] = reader.Read<Ostrel::Vector3>();
    Vectors[1] = reader.Read<Ostrel::Vector3>();
    reader.Read<std::int32_t>();
    reader.Read<std::int32_t>();
    Vectors[2] = reader.Read<Ostrel::Vector3>();
    for (bool& flag : Flags) flag = reader.Read<std::uint8_t>() == 1;
    reader.Read<std::int32_t>();
    SkeletonId = reader.Read<std::uint64_t>();

    SkipBlock(reader);
    WordAfterFirstBlock = reader.Read<std::int32_t>();
    SkipBlock(reader);
    for (std::int32_t& word : WordsAfterSecondBlock) word = reader.Read<std::int32_t>();
    for (int i = 0; i < 3; ++i) reader.Read<std::int32_t>();

    // The count is only a claim: layouts are appended as their bytes arrive,
    // and the first that does not fit fails the read.
    const auto count = reader.Read<std::int32_t>();
    for (std::int32_t i = 0; i < count; ++i) Layouts.push_back(ReadLayout(reader, true));
    Layouts.push_back(ReadLayout(reader, false));
    reader.Read<std::uint8_t>();
}

}  // namespace Sorvane::Metadatas
