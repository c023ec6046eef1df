// The codecs' own error. Its message may end with the failing operation and
// its details in parentheses, as the driver prints it per failed mesh.
#pragma once

#include "platform/errors.h"

#include <optional>
#include <string>
#include <string_view>

namespace Ostrel::Compression {

class CompressionException : public Platform::Exception {
public:
    explicit CompressionException(std::string message);
    // "message (Operation: operation, Details: details)"; a missing part adds nothing.
    CompressionException(std::optional<std::string> message, std::optional<std::string> operation,
                         std::optional<std::string> details);

    std::string_view TypeName() const noexcept override { return "Ostrel.Compression.CompressionException"; }
};

}  // namespace Ostrel::Compression
