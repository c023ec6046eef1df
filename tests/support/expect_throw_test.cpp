/*
 * Checks EXPECT_THROW_MSG and ThrownBy against the platform's own errors. EXPECT_NONFATAL_FAILURE
 * catches each expectation that is meant to fail and matches a piece of its failure text.
 */
#include "support/expect_throw.h"

#include <gtest/gtest-spi.h>

#include <stdexcept>

namespace {

// Serves both as a statement inside the macro and as the function passed to ThrownBy.
void ThrowEndOfStream() { throw Platform::EndOfStreamException(); }

TEST(ExpectThrowMsg, PassesOnTheExactKindAndMessage) {
    EXPECT_THROW_MSG(ThrowEndOfStream(), Platform::EndOfStreamException,
                     "Unable to read beyond the end of the stream.");
    EXPECT_THROW_MSG(throw Platform::ArgumentOutOfRangeException::ForParameter("length"),
                     Platform::ArgumentOutOfRangeException,
                     "Specified argument was out of the range of valid values. (Parameter 'length')");
}

TEST(ExpectThrowMsg, FailsOnAnotherMessageKindOrNoError) {
    // The right kind with a different message still fails, and the failure text shows what was
    // actually thrown.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(ThrowEndOfStream(), Platform::EndOfStreamException, "I/O error occurred."),
                            "throws   System.IO.EndOfStreamException: \"Unable to read beyond the end of the stream.\"");
    // A base kind does not stand in for the kind thrown.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(ThrowEndOfStream(), Platform::IOException,
                                             "Unable to read beyond the end of the stream."),
                            "expected Platform::IOException");
    // (void)0 throws nothing; throw 7 below throws a value that is no std::exception, which
    // reaches the catch (...) branch.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG((void)0, Platform::IOException, "I/O error occurred."), "throws nothing");
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(throw 7, Platform::IOException, "I/O error occurred."),
                            "no std::exception");
}

TEST(ThrownBy, GivesTheKindAndMessageOrNothing) {
    using Sorvane::Testing::Thrown;
    EXPECT_EQ(Sorvane::Testing::ThrownBy(ThrowEndOfStream),
              (Thrown{"System.IO.EndOfStreamException", "Unable to read beyond the end of the stream."}));
    EXPECT_EQ(Sorvane::Testing::ThrownBy([] {}), Thrown{});
}

TEST(ExpectThrowMsg, CarriesTheCaseNameOnFailure) {
    // Text streamed after the macro is appended to its failure message through ADD_FAILURE.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG((void)0, Platform::IOException, "") << "case seven", "case seven");
}

}  // namespace
