// The interface of a metadata record that fills itself from its bytes.
#pragma once

#include <cstdint>
#include <span>

namespace Sorvane {

// Record types found through Pack2File::TryParseMetadata; they need a
// parameterless constructor.
class IMetadata {
public:
    virtual ~IMetadata() = default;
    // `record` is exactly the record's bytes. Failures are raised.
    virtual void Parse(std::span<const std::uint8_t> record) = 0;
};

}  // namespace Sorvane
