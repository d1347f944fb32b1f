/*
 * Pins the conversions to int at both ends of the range, the constants to their exact bit
 * patterns, and non-finite input to zero. Tables hold input and expected output, and SCOPED_TRACE
 * names the failing row.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

struct TruncCase {
  double dIn;
  int nOut;
};

TEST(TruncToInt, TowardZeroAndIndefiniteOutsideTheIntRange) {
  const double inf = std::numeric_limits<double>::infinity();
  // Out of range does not mean clamped: 2147483648.0 gives INT_MIN although it is positive, as do
  // NaN and both infinities. The fraction is dropped before the range matters, so 2147483647.9
  // still gives INT_MAX.
  const TruncCase cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), INT_MIN},
      {inf, INT_MIN},
      {-inf, INT_MIN},
      {2147483648.0, INT_MIN},
      {-2147483648.0, INT_MIN},  // exactly -2^31 fits
      {-2147483649.0, INT_MIN},
      {2147483647.9, INT_MAX},
      {-2147483648.9, INT_MIN},
      {-2.9, -2},
      {2.9, 2},
      {-0.5, 0},
      {0.0, 0},
  };
  for (const TruncCase& c : cases) {
    SCOPED_TRACE(c.dIn);
    EXPECT_EQ(TruncToInt(c.dIn), c.nOut);
  }
  // Just inside the lower end.
  EXPECT_EQ(TruncToInt(-2147483647.5), -2147483647);
}

TEST(SaturateToInt, ClampsSixtyFourBitResults) {
  // Widening comes before the arithmetic, since INT_MAX + 1 in int would overflow. Negating
  // INT_MIN gives 2147483648, one above the range, and is clamped.
  EXPECT_EQ(SaturateToInt(std::int64_t{INT_MAX} + 1), INT_MAX);
  EXPECT_EQ(SaturateToInt(std::int64_t{INT_MIN} - 1), INT_MIN);
  EXPECT_EQ(SaturateToInt(-std::int64_t{INT_MIN}), INT_MAX);
  EXPECT_EQ(SaturateToInt(-5), -5);
}

struct BitsCase {
  double dValue;
  std::uint64_t nBits;
};

TEST(NumericConstants, HaveTheExactBits) {
  // Near twins are kept apart on purpose: kDegToRadA and kDegToRad differ by 5 in the last bits,
  // so merging them fails here.
  const BitsCase cases[] = {
      {kInvSqrt2, 0x3fe6a09e667f3bcdULL},  {kDegToRadA, 0x3f91df46a2529d34ULL},
      {kDegToRad, 0x3f91df46a2529d39ULL},  {kRadToDeg, 0x404ca5dc1a63c1f8ULL},
      {kRadToDegB, 0x404ca5dc1a63c201ULL}, {kFloat102, 0x3ff051eb80000000ULL},
      {kPoint3, 0x3fd3333333333333ULL},    {kPoint01, 0x3f847ae147ae147bULL},
      {kPoint025, 0x3f9999999999999aULL},  {kPoint99, 0x3fefae147ae147aeULL},
      {kEpsilon, 0x3e45798ee2308c3aULL},   {kOneSixth, 0x3fc5555555555555ULL},
  };
  for (const BitsCase& c : cases) {
    SCOPED_TRACE(c.dValue);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.dValue), c.nBits);
  }
  // The reason for the literal: the computed value differs in the last place.
  EXPECT_NE(std::bit_cast<std::uint64_t>(1 / std::sqrt(2.0)), std::bit_cast<std::uint64_t>(kInvSqrt2));
  // The constant is the float 1.02f widened to double, not the double 1.02.
  EXPECT_EQ(static_cast<double>(1.02f), kFloat102);
}

TEST(FiniteOrZero, NonFiniteCountsAsZero) {
  EXPECT_EQ(FiniteOrZero(std::nan("")), 0.0);
  EXPECT_EQ(FiniteOrZero(-std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_EQ(FiniteOrZero(-0.4), -0.4);
}

}  // namespace
