#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "raster/fixed_point.h"

namespace orlesk::raster {
namespace {

TEST(FixedPoint, RoundsToNearestWithTiesToEvenAndMarksWhatDoesNotFit) {
  struct Case {
    long double value;
    int32_t expected;
  };
  const Case cases[] = {
      {0.5L, 0},
      {1.5L, 2},
      {2.5L, 2},
      {-0.5L, 0},
      {-2.5L, -2},
      {-2.5000001L, -3},
      {2147483647.0L, INT32_MAX},
      {-2147483648.0L, INT32_MIN},
      {2147483648.0L, INT32_MIN},
      {-1e30L, INT32_MIN},
      {NAN, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundToInt32(c.value), c.expected) << double(c.value);
    if (float(c.value) == c.value) {
      EXPECT_EQ(roundToInt32(float(c.value)), c.expected);
    }
  }
}

TEST(FixedPoint, SixteenBitDifferencesWrapAndSlopesTruncateTowardZero) {
  EXPECT_EQ(difference16(32767, -32768), -1);
  EXPECT_EQ(difference16(-32768, 32767), 1);
  EXPECT_EQ(fixedSlope(0, -10, 3), -853);  // -2560 / 3 = -853.3
  EXPECT_EQ(fixedSlope(5, 9, 0), 0);
  EXPECT_EQ(integerPart(-1), -1);
}

// The 255/256 slopes and the rounded steps are single precision throughout:
// in each case the exact quotient rounds to the neighbouring integer, so
// arithmetic in double (or a reordered formula) shows here.
TEST(FixedPoint, BentSlopesAndRoundedStepsRoundInSinglePrecision) {
  struct Case {
    int32_t start, end, count, single, exact;
  };
  // 255 * (end - start) / dy
  const Case reciprocal[] = {{0, -29839, 13, -585304, -585303},
                             {29839, 0, 13, -585304, -585303},
                             {0, -23413, 509, -11730, -11729}};
  for (const Case& c : reciprocal)
    EXPECT_EQ(reciprocalSlope255(c.start, c.end, c.count), c.single) << c.end << "/" << c.count;
  const Case quotient[] = {{0, -3000000, 7, -109285712, -109285714},
                           {0, -3000000, 99, -7727272, -7727273},
                           {0, -2787639, 4097, -173504, -173505}};
  for (const Case& c : quotient)
    EXPECT_EQ(quotientSlope255(c.start, c.end, c.count), c.single) << c.end << "/" << c.count;
  // (right - left) / n
  const Case steps[] = {{0, 16807136, 3, 5602378, 5602379},
                        {0, 16876947, 5, 3375390, 3375389},
                        {0, 23030288, 1023, 22512, 22513}};
  for (const Case& c : steps)
    EXPECT_EQ(roundedStep(c.start, c.end, c.count), c.single) << c.end << "/" << c.count;
}

}  // namespace
}  // namespace orlesk::raster

namespace orlesk::raster {
namespace {

// Every count the walker divides by, against numerators at and next to its
// multiples, the ends of the range and a spread of others.
TEST(Divisor, QuotientsEqualTheIntegerDivision) {
  std::mt19937 rng(3);
  std::size_t differ = 0;
  for (int32_t d = 1; d <= Divisor::kLargest + 2; ++d) {
    const Divisor by(d);
    // The lane form takes the numerators four at a time, in every lane.
    alignas(16) int32_t lanes[4];
    int filled = 0;
    const auto check = [&](int64_t n) {
      if (n < INT32_MIN || n > INT32_MAX) return;
      differ += by.divide(int32_t(n)) != int32_t(n) / d;
      if (d > Divisor::kLargest) return;
      lanes[filled++ % 4] = int32_t(n);
      if (filled % 4 != 0) return;
      alignas(16) int32_t q[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(q),
                      by.divide4(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes))));
      for (int k = 0; k < 4; ++k) differ += q[k] != lanes[k] / d;
    };
    for (int64_t n : {int64_t(INT32_MIN), int64_t(INT32_MIN) + 1, int64_t(INT32_MAX),
                      int64_t(INT32_MAX) - 1, int64_t(0), int64_t(1), int64_t(-1)})
      check(n);
    for (int k = 0; k < 12; ++k) {
      const int64_t m = int64_t(int32_t(rng())) / d * d;
      for (int64_t n : {m - 1, m, m + 1, -m - 1, -m, -m + 1}) check(n);
      check(int32_t(rng()));
    }
    for (int64_t q : {int64_t(INT32_MAX) / d, int64_t(INT32_MIN) / d})
      for (int64_t n : {q * d - 1, q * d, q * d + 1}) check(n);
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_EQ(fixedSlope(0, -10, Divisor(3)), -853);
  EXPECT_EQ(fixedSlope(5, 9, Divisor(0)), 0);
  alignas(16) int32_t zero[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(zero),
                  Divisor(0).divide4(_mm_setr_epi32(INT32_MIN, -1, 1, INT32_MAX)));
  EXPECT_EQ(zero[0] | zero[1] | zero[2] | zero[3], 0);
}

}  // namespace
}  // namespace orlesk::raster
