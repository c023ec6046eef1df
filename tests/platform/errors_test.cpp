/*
 * Checks the exact text each platform exception builds, including its parameter suffix, and that
 * each kind is caught as the broader kind it belongs to.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(Errors, FixedMessagesAndParameterSuffix) {
    struct Case {
        std::string actual;
        std::string expected;
    };
    // The parameter name is appended as " (Parameter 'name')". MustBeNonNegative adds a second
    // line after NewLine that names the actual value. ForKey prints the largest 64-bit key in full
    // decimal. A message given as empty stays empty, with no default text put in its place.
    const Case cases[] = {
        {ArgumentOutOfRangeException().Message(), "Specified argument was out of the range of valid values."},
        {ArgumentOutOfRangeException::ForParameter("length").Message(),
         "Specified argument was out of the range of valid values. (Parameter 'length')"},
        {ArgumentOutOfRangeException::ListIndex().Message(),
         "Index was out of range. Must be non-negative and less than the size of the collection. (Parameter 'index')"},
        {ArgumentOutOfRangeException::NonNegative("capacity").Message(),
         "Non-negative number required. (Parameter 'capacity')"},
        {ArgumentOutOfRangeException::MustBeNonNegative("value", -5).Message(),
         std::string("value ('-5') must be a non-negative value. (Parameter 'value')") + std::string(NewLine) +
             "Actual value was -5."},
        {ArgumentNullException("s").Message(), "Value cannot be null. (Parameter 's')"},
        {ArgumentNullException("Empty name provided.", "name").Message(), "Empty name provided. (Parameter 'name')"},
        {KeyNotFoundException::ForKey(std::uint64_t{18446744073709551615ull}).Message(),
         "The given key '18446744073709551615' was not present in the dictionary."},
        {IndexOutOfRangeException().Message(), "Index was outside the bounds of the array."},
        {EndOfStreamException().Message(), "Unable to read beyond the end of the stream."},
        {IOException().Message(), "I/O error occurred."},
        {NotSupportedException().Message(), "Specified method is not supported."},
        {NotImplementedException().Message(), "The method or operation is not implemented."},
        {InvalidDataException().Message(), "Found invalid data while decoding."},
        {OverflowException().Message(), "Arithmetic operation resulted in an overflow."},
        {NotSupportedException("").Message(), ""},
        {DefaultMessageForType("Ostrel.Graphics3D.Translation.Unknown3DFileFormatException"),
         "Exception of type 'Ostrel.Graphics3D.Translation.Unknown3DFileFormatException' was thrown."},
    };
    // Looping over the table reports every mismatching case, because EXPECT_EQ does not stop the
    // test at the first failure.
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// EXPECT_THROW passes only when the thrown object can be caught as the named type, so each line
// shows that a kind derives from its family.
TEST(Errors, KindsFollowTheirFamilies) {
    EXPECT_THROW(throw EndOfStreamException(), IOException);
    EXPECT_THROW(throw ArgumentOutOfRangeException(), ArgumentException);
    EXPECT_THROW(throw OverflowException(), ArithmeticException);
    // ParamName gives back the bare name passed to ForParameter, without the suffix the message
    // adds.
    EXPECT_EQ(ArgumentOutOfRangeException::ForParameter("length").ParamName(), "length");
}
