// Numeric rules of the simulation: the one double -> int truncation and the constants the game
// formulas use, written so that their bits are exact.
#pragma once
#include <climits>
#include <cmath>
#include <cstdint>

// Truncation toward zero as the original 32-bit build does it: NaN, infinities and values outside
// the int range give INT_MIN (the x86 "integer indefinite" value).
constexpr int TruncToInt(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT_MIN;
  return static_cast<int>(d);
}

// A 64-bit value saturated into the int range.
constexpr int SaturateToInt(std::int64_t n) {
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

// sqrt(2), the stage's start-up value of the screen and character effects.
inline constexpr double kSqrt2 = 1.4142135623730951;
// 1 / sqrt(2) as set at start-up (1/std::sqrt(2.0) is one unit in the last place off).
inline constexpr double kInvSqrt2 = 0.7071067811865476;
// Degrees -> radians: the two values the formulas use (pi / 180 written two ways).
inline constexpr double kDegToRadA = 0.017453292519943278;
inline constexpr double kDegToRad = 0.017453292519943295;
// Radians -> degrees, the same two ways.
inline constexpr double kRadToDeg = 57.29577951308232;
inline constexpr double kRadToDegB = 57.29577951308239;
// 1.02 as a float widened to double.
inline constexpr double kFloat102 = 1.0199999809265137;
inline constexpr double kPoint3 = 0.3;
inline constexpr double kPoint01 = 0.01;
inline constexpr double kPoint025 = 0.025;
inline constexpr double kPoint99 = 0.99;
inline constexpr double kEpsilon = 1e-8;
inline constexpr double kOneSixth = 1.0 / 6.0;

// A double that is not finite counts as 0 (stage gravity read from a damaged record).
inline double FiniteOrZero(double d) { return std::isfinite(d) ? d : 0.0; }
