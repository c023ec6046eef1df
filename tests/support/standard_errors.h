// The errors the readers raise most, as the driver prints them: kind and exact
// message, written out here rather than taken from the error classes so that a
// wrong default text fails the tests.
#pragma once

#include "platform/errors.h"
#include "support/expect_throw.h"

#include <cstdint>
#include <string>

namespace Sorvane::Testing::Expected {

inline const Thrown EndOfStream{"System.IO.EndOfStreamException", "Unable to read beyond the end of the stream."};
// A raw block that the stream delivers short.
inline const Thrown ShortRead{"System.IO.IOException", "I/O error occurred."};
inline const Thrown InvalidData{"System.IO.InvalidDataException", "Found invalid data while decoding."};
inline const Thrown Overflow{"System.OverflowException", "Arithmetic operation resulted in an overflow."};
inline const Thrown OutOfRange{"System.ArgumentOutOfRangeException",
                               "Specified argument was out of the range of valid values."};
// A byte view read past its end.
inline const Thrown OutOfRangeLength{"System.ArgumentOutOfRangeException",
                                     "Specified argument was out of the range of valid values. (Parameter 'length')"};
inline const Thrown ArrayIndex{"System.IndexOutOfRangeException", "Index was outside the bounds of the array."};
inline const Thrown ListIndex{"System.ArgumentOutOfRangeException",
                              "Index was out of range. Must be non-negative and less than the size of the collection. "
                              "(Parameter 'index')"};
inline const Thrown NegativeCapacity{"System.ArgumentOutOfRangeException",
                                     "Non-negative number required. (Parameter 'capacity')"};
// An in-memory stream's position set to 2^31 or more.
inline const Thrown PositionTooLarge{
    "System.ArgumentOutOfRangeException",
    "Stream length must be non-negative and less than 2^31 - 1 - origin. (Parameter 'value')"};

// A negative count or position handed to an in-memory stream: the message
// spans two lines.
inline Thrown MustBeNonNegative(const std::string& parameter, std::int64_t value) {
    const std::string v = std::to_string(value);
    return {"System.ArgumentOutOfRangeException",
            parameter + " ('" + v + "') must be a non-negative value. (Parameter '" + parameter + "')" +
                std::string(Platform::NewLine) + "Actual value was " + v + "."};
}

}  // namespace Sorvane::Testing::Expected
