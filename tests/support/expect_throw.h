// EXPECT_THROW_MSG(statement, ExceptionType, message): the statement throws
// exactly ExceptionType (not a kind derived from it) and the error's message
// is exactly `message`. The driver prints these messages, so a test checks
// both. Like any EXPECT_, it takes more context with `<<`:
//
//     EXPECT_THROW_MSG(reader.Read(c.index), Platform::ArgumentOutOfRangeException, c.message) << c.name;
//
// A statement with a top-level comma goes in parentheses.
#pragma once

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <exception>
#include <ostream>
#include <string>
#include <string_view>
#include <typeinfo>

namespace Sorvane::Testing {

// The kind an error reports of itself ("System.IO.EndOfStreamException"), or
// the compiler's name for a kind outside the system's own.
inline std::string KindOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Platform::Exception*>(&error)) return std::string(own->TypeName());
    return typeid(error).name();
}

// The whole message: what() would end it at a NUL that a message may hold.
inline std::string FullMessageOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Platform::Exception*>(&error)) return own->Message();
    return error.what();
}

// What a statement threw: the error's type name and message, both empty when
// it threw nothing. For tables whose cases expect different kinds, and for
// loops that decide what to expect from the outcome; a single expectation
// reads better as EXPECT_THROW_MSG.
struct Thrown {
    std::string type;
    std::string message;
    bool operator==(const Thrown&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Thrown& thrown) {
    if (thrown.type.empty()) return out << "(nothing thrown)";
    return out << thrown.type << ": " << thrown.message;
}

template <typename Statement>
Thrown ThrownBy(Statement&& statement) {
    try {
        statement();
    } catch (const std::exception& error) {
        return {KindOf(error), FullMessageOf(error)};
    }
    return {};
}

template <typename Expected, typename Statement>
::testing::AssertionResult ThrowsWithMessage(Statement&& statement, const char* statementText, const char* expectedKind,
                                             std::string_view expectedMessage) {
    const auto expected = [&] { return std::string(expectedKind) + ": \"" + std::string(expectedMessage) + "\""; };
    try {
        statement();
    } catch (const std::exception& error) {
        if (typeid(error) == typeid(Expected) && FullMessageOf(error) == expectedMessage) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << statementText << "\n  throws   " << KindOf(error) << ": \""
                                             << FullMessageOf(error) << "\"\n  expected " << expected();
    } catch (...) {
        return ::testing::AssertionFailure() << statementText << "\n  throws something that is no std::exception"
                                             << "\n  expected " << expected();
    }
    return ::testing::AssertionFailure() << statementText << "\n  throws nothing\n  expected " << expected();
}

}  // namespace Sorvane::Testing

#define EXPECT_THROW_MSG(statement, exception_type, expected_message)                                             \
    GTEST_AMBIGUOUS_ELSE_BLOCKER_                                                                                 \
    if (const ::testing::AssertionResult sorvane_thrown_ = ::Sorvane::Testing::ThrowsWithMessage<exception_type>( \
            [&] { statement; }, #statement, #exception_type, expected_message))                                   \
        ;                                                                                                         \
    else                                                                                                          \
        ADD_FAILURE() << sorvane_thrown_.message()
