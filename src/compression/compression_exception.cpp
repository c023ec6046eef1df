// Composition of the codec error's message.
#include "compression/compression_exception.h"

#include <utility>

namespace Ostrel::Compression {
namespace {

// The labels and parentheses are always written; only the values can be absent. ("Failed.",
// "decompression", "-3") gives "Failed. (Operation: decompression, Details: -3)", and all three
// absent give " (Operation: , Details: )".
std::string Compose(std::optional<std::string> message, std::optional<std::string> operation,
                    std::optional<std::string> details) {
    std::string text = message.value_or(std::string());
    text += " (Operation: ";
    if (operation) text += *operation;
    text += ", Details: ";
    if (details) text += *details;
    text += ")";
    return text;
}

}  // namespace

// The message is taken as given, with no operation or details appended.
CompressionException::CompressionException(std::string message) : Platform::Exception(std::move(message)) {}

CompressionException::CompressionException(std::optional<std::string> message, std::optional<std::string> operation,
                                           std::optional<std::string> details)
    : Platform::Exception(Compose(std::move(message), std::move(operation), std::move(details))) {}

}  // namespace Ostrel::Compression
