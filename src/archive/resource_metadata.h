// The "r::ResourceMetadata" record: the 64-bit ID that names a file across archives.
#pragma once

#include "archive/metadata.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace Sorvane::Metadatas {

class ResourceMetadata final : public IMetadata {
public:
    static constexpr std::u16string_view ClassName = u"r::ResourceMetadata";

    // Version 3, ID version 1, then the ID; bytes after the first 16 are not read.
    void Parse(std::span<const std::uint8_t> record) override;

    std::uint64_t Id() const { return id_; }

private:
    std::uint64_t id_ = 0;
};

}  // namespace Sorvane::Metadatas
