#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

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

}  // namespace
}  // namespace orlesk::raster
