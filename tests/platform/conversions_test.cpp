/*
 * Checks the float-to-integer conversions and the wrapping 32-bit signed arithmetic against fixed
 * expected values.
 */
#include "numerics/conversions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Ostrel::Numerics;

TEST(Conversions, FloatToIntegerTruncatesAndSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float lowest = std::numeric_limits<float>::lowest();
    EXPECT_EQ(ToInt32Saturating(10.7f), 10);
    EXPECT_EQ(ToInt32Saturating(-2.5f), -2);
    EXPECT_EQ(ToInt32Saturating(nan), 0);
    EXPECT_EQ(ToInt32Saturating(lowest), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ToInt32Saturating(3e10f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(ToUInt32Saturating(-2.5f), 0u);
    EXPECT_EQ(ToUInt32Saturating(nan), 0u);
    EXPECT_EQ(ToUInt32Saturating(300.7f), 300u);
    EXPECT_EQ(ToUInt32Saturating(5e9f), 0xFFFFFFFFu);
    // ToUInt8Bits keeps the low eight bits of the truncated value instead of saturating: 300.7
    // gives 300 - 256 = 44, 382.5 gives 382 - 256 = 126, and -127.5 truncates to -127, whose eight
    // bits read 129.
    EXPECT_EQ(ToUInt8Bits(300.7f), 44);
    EXPECT_EQ(ToUInt8Bits(1.5f * 255.0f), 126);
    EXPECT_EQ(ToUInt8Bits(-0.5f * 255.0f), 129);
}

TEST(Conversions, SignedArithmeticWrapsLike32BitHardware) {
    EXPECT_EQ(WrapAdd(std::int32_t{2147483647}, std::int32_t{1}), std::numeric_limits<std::int32_t>::min());
    // 0x40000000 * 4 is 2^32, which wraps to 0.
    EXPECT_EQ(WrapMul(std::int32_t{0x40000000}, std::int32_t{4}), 0);
    EXPECT_EQ(WrapMul(std::int32_t{-1}, std::int32_t{16}), -16);
}
