// The error kinds every library raises, with their fixed messages. The driver
// prints an error's Message() per failed mesh, so these texts are console
// output: compose them here and nowhere else.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace Platform {

namespace Messages {
inline constexpr std::string_view ArgumentOutOfRange = "Specified argument was out of the range of valid values.";
inline constexpr std::string_view ListIndexOutOfRange =
    "Index was out of range. Must be non-negative and less than the size of the collection.";
inline constexpr std::string_view ArrayIndexOutOfRange = "Index was outside the bounds of the array.";
inline constexpr std::string_view EndOfStream = "Unable to read beyond the end of the stream.";
inline constexpr std::string_view IO = "I/O error occurred.";
inline constexpr std::string_view NoMatchingElement = "Sequence contains no matching element";
inline constexpr std::string_view CollectionModified =
    "Collection was modified; enumeration operation may not execute.";
inline constexpr std::string_view NotSupported = "Specified method is not supported.";
inline constexpr std::string_view NotImplemented = "The method or operation is not implemented.";
inline constexpr std::string_view InvalidData = "Found invalid data while decoding.";
inline constexpr std::string_view Overflow = "Arithmetic operation resulted in an overflow.";
inline constexpr std::string_view NonNegativeNumberRequired = "Non-negative number required.";
inline constexpr std::string_view ValueCannotBeNull = "Value cannot be null.";
inline constexpr std::string_view Argument = "Value does not fall within the expected range.";
inline constexpr std::string_view InvalidCast = "Specified cast is not valid.";
inline constexpr std::string_view InvalidOperation = "Operation is not valid due to the current state of the object.";
inline constexpr std::string_view KeyNotFoundPrefix = "The given key '";
inline constexpr std::string_view KeyNotFoundSuffix = "' was not present in the dictionary.";
}  // namespace Messages

// " (Parameter 'name')" appended to a message, as argument errors that name a
// parameter carry it.
std::string WithParameter(std::string_view message, std::string_view paramName);

// Base of every error of the system. Message() is UTF-8.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    // Full type name, used only in the process-level report.
    virtual std::string_view TypeName() const noexcept { return "System.Exception"; }

private:
    std::string message_;
};

#define SORVANE_ERROR_KIND(Name, Base, FullName, DefaultMessage)                             \
    class Name : public Base {                                                                \
    public:                                                                                   \
        Name() : Base(std::string(DefaultMessage)) {}                                         \
        explicit Name(std::string message) : Base(std::move(message)) {}                    \
        std::string_view TypeName() const noexcept override { return FullName; }              \
    };

SORVANE_ERROR_KIND(SystemException, Exception, "System.SystemException", "System error.")
SORVANE_ERROR_KIND(NotSupportedException, SystemException, "System.NotSupportedException", Messages::NotSupported)
SORVANE_ERROR_KIND(NotImplementedException, SystemException, "System.NotImplementedException", Messages::NotImplemented)
SORVANE_ERROR_KIND(IndexOutOfRangeException, SystemException, "System.IndexOutOfRangeException",
                   Messages::ArrayIndexOutOfRange)
SORVANE_ERROR_KIND(InvalidCastException, SystemException, "System.InvalidCastException", Messages::InvalidCast)
SORVANE_ERROR_KIND(InvalidOperationException, SystemException, "System.InvalidOperationException",
                   Messages::InvalidOperation)
SORVANE_ERROR_KIND(ArithmeticException, SystemException, "System.ArithmeticException", Messages::Overflow)
SORVANE_ERROR_KIND(OverflowException, ArithmeticException, "System.OverflowException", Messages::Overflow)
SORVANE_ERROR_KIND(InvalidDataException, SystemException, "System.IO.InvalidDataException", Messages::InvalidData)
SORVANE_ERROR_KIND(VersionNotFoundException, SystemException, "System.Data.VersionNotFoundException",
                   "Version not found.")
SORVANE_ERROR_KIND(IOException, SystemException, "System.IO.IOException", Messages::IO)
SORVANE_ERROR_KIND(EndOfStreamException, IOException, "System.IO.EndOfStreamException", Messages::EndOfStream)
SORVANE_ERROR_KIND(DirectoryNotFoundException, IOException, "System.IO.DirectoryNotFoundException",
                   "Could not find a part of the path.")
SORVANE_ERROR_KIND(FileNotFoundException, IOException, "System.IO.FileNotFoundException",
                   "Unable to find the specified file.")
SORVANE_ERROR_KIND(UnauthorizedAccessException, SystemException, "System.UnauthorizedAccessException",
                   "Attempted to perform an unauthorized operation.")
SORVANE_ERROR_KIND(OutOfMemoryException, SystemException, "System.OutOfMemoryException",
                   "Insufficient memory to continue the execution of the program.")

#undef SORVANE_ERROR_KIND

class KeyNotFoundException : public SystemException {
public:
    KeyNotFoundException() : SystemException("The given key was not present in the dictionary.") {}
    explicit KeyNotFoundException(std::string message) : SystemException(std::move(message)) {}
    // "The given key '{key}' was not present in the dictionary."
    static KeyNotFoundException ForKey(std::string_view key);
    static KeyNotFoundException ForKey(std::uint64_t key);
    std::string_view TypeName() const noexcept override { return "System.Collections.Generic.KeyNotFoundException"; }
};

// Argument errors keep their parameter name apart so that it can be tested.
class ArgumentException : public SystemException {
public:
    ArgumentException() : ArgumentException(std::string(Messages::Argument)) {}
    explicit ArgumentException(std::string message, std::string paramName = {})
        : SystemException(paramName.empty() ? std::move(message) : WithParameter(message, paramName)),
          paramName_(std::move(paramName)) {}
    const std::string& ParamName() const noexcept { return paramName_; }
    std::string_view TypeName() const noexcept override { return "System.ArgumentException"; }

protected:
    struct Composed {};
    // fullMessage already holds whatever suffix it needs.
    ArgumentException(Composed, std::string fullMessage, std::string paramName)
        : SystemException(std::move(fullMessage)), paramName_(std::move(paramName)) {}

private:
    std::string paramName_;
};

class ArgumentNullException : public ArgumentException {
public:
    // "Value cannot be null. (Parameter 'name')"
    explicit ArgumentNullException(std::string paramName)
        : ArgumentException(std::string(Messages::ValueCannotBeNull), std::move(paramName)) {}
    ArgumentNullException(std::string message, std::string paramName)
        : ArgumentException(std::move(message), std::move(paramName)) {}
    std::string_view TypeName() const noexcept override { return "System.ArgumentNullException"; }
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    // "Specified argument was out of the range of valid values."
    ArgumentOutOfRangeException() : ArgumentException(std::string(Messages::ArgumentOutOfRange)) {}
    ArgumentOutOfRangeException(std::string message, std::string paramName)
        : ArgumentException(std::move(message), std::move(paramName)) {}
    // The default message with the parameter suffix.
    static ArgumentOutOfRangeException ForParameter(std::string paramName) {
        return {std::string(Messages::ArgumentOutOfRange), std::move(paramName)};
    }
    // A list index outside the list: the collection message for 'index'.
    static ArgumentOutOfRangeException ListIndex() { return {std::string(Messages::ListIndexOutOfRange), "index"}; }
    // "Non-negative number required. (Parameter 'name')"
    static ArgumentOutOfRangeException NonNegative(std::string paramName) {
        return {std::string(Messages::NonNegativeNumberRequired), std::move(paramName)};
    }
    // "name ('v') must be a non-negative value. (Parameter 'name')" + line end +
    // "Actual value was v."
    static ArgumentOutOfRangeException MustBeNonNegative(std::string_view paramName, std::int64_t value);
    std::string_view TypeName() const noexcept override { return "System.ArgumentOutOfRangeException"; }

private:
    ArgumentOutOfRangeException(Composed tag, std::string fullMessage, std::string paramName)
        : ArgumentException(tag, std::move(fullMessage), std::move(paramName)) {}
};

// The program's own error kinds live with their subsystems
// (Ostrel::Compression::CompressionException,
// Ostrel::Graphics3D::Translation::Unknown3DFileFormatException) and derive from
// Exception; a kind without a message of its own says
// "Exception of type '{full name}' was thrown.".
std::string DefaultMessageForType(std::string_view fullName);

// The line end the console and the error texts use on this system.
#ifdef _WIN32
inline constexpr std::string_view NewLine = "\r\n";
#else
inline constexpr std::string_view NewLine = "\n";
#endif

}  // namespace Platform
