// Parsing of the "r::ResourceMetadata" record.
#include "archive/resource_metadata.h"

#include "io/span_reader.h"
#include "platform/errors.h"

#include <span>
#include <string>

namespace Sorvane::Metadatas {

// Reads 16 bytes in order: a 32-bit version that must be 3, a 32-bit ID version that must be 1,
// then the 64-bit ID; any bytes after them are not read.
void ResourceMetadata::Parse(std::span<const std::uint8_t> record) {
    Ostrel::IO::SpanReader reader(record);
    const auto version = reader.Read<std::uint32_t>();
    if (version != 3) throw Platform::NotSupportedException("r::ResourceMetadata Version: " + std::to_string(version));
    const auto idVersion = reader.Read<std::uint32_t>();
    if (idVersion != 1) {
        throw Platform::NotSupportedException("r::ResourceMetadata ID Version: " + std::to_string(idVersion));
    }
    // Stored only after both version checks pass, so a rejected record leaves id_ as it was.
    id_ = reader.Read<std::uint64_t>();
}

}  // namespace Sorvane::Metadatas
