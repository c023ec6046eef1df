/*
 * Composes the error texts that splice a parameter name, a key or a number into the fixed
 * messages.
 */
#include "errors.h"

namespace Platform {

// Example: ("Value cannot be null.", "x") gives "Value cannot be null. (Parameter 'x')".
std::string WithParameter(std::string_view message, std::string_view paramName) {
    std::string text(message);
    text += " (Parameter '";
    text += paramName;
    text += "')";
    return text;
}

KeyNotFoundException KeyNotFoundException::ForKey(std::string_view key) {
    std::string text(Messages::KeyNotFoundPrefix);
    text += key;
    text += Messages::KeyNotFoundSuffix;
    return KeyNotFoundException(std::move(text));
}

// Example: key 42 gives "The given key '42' was not present in the dictionary.".
KeyNotFoundException KeyNotFoundException::ForKey(std::uint64_t key) { return ForKey(std::to_string(key)); }

ArgumentOutOfRangeException ArgumentOutOfRangeException::MustBeNonNegative(std::string_view paramName,
                                                                           std::int64_t value) {
    const std::string number = std::to_string(value);
    std::string text(paramName);
    text += " ('" + number + "') must be a non-negative value.";
    text = WithParameter(text, paramName);
    text += NewLine;
    text += "Actual value was " + number + ".";
    // The Composed tag keeps ArgumentException from appending the parameter suffix again; here it
    // sits before the line end, not at the close.
    return ArgumentOutOfRangeException(Composed{}, std::move(text), std::string(paramName));
}

std::string DefaultMessageForType(std::string_view fullName) {
    std::string text = "Exception of type '";
    text += fullName;
    text += "' was thrown.";
    return text;
}

}  // namespace Platform
