// The flat triangle against single-precision depth cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "raster_support.h"

namespace orlesk::raster::filler_tests {
namespace {

struct FloatTarget : TestTarget {
  FloatTarget() { std::fill(depth.begin(), depth.end(), kFloatDepthCleared); }
  float zAt(int x, int y) const { return std::bit_cast<float>(depth[std::size_t(y) * width + x]); }
};

void flat(FloatTarget& t, std::array<ScreenPoint, 3> p, std::array<float, 3> z, uint32_t colour) {
  fillFlatTriangleFloatDepth(p[0], p[1], p[2], z[0], z[1], z[2], colour, t.target());
}

// One row, the triangle long end, short end, (long x, 1). Pixel i of the
// row takes lane i % 4 after i / 4 group steps: lane k starts at
// zLeft + k * dz and a group step adds 4 * dz, each rounded to single.
TEST(FlatFloatDepth, ARowOfSevenIsOneGroupAndThreeLanesAfterOneGroupStep) {
  struct Case {
    const char* name;
    int xLong;
    float zLong;
    int xShort;
    float zShort;
    float dz;     // over the unclipped row, rounded once
    float zLeft;  // at x = 0, after the clip
  };
  const float eighthSeventh = float(8.0 / 7);
  const Case cases[] = {
      {"long end on the left", 0, 100.0f, 7, 108.0f, eighthSeventh, 100.0f},
      {"long end on the right", 7, 108.0f, 0, 100.0f, eighthSeventh, 100.0f},
      {"clipped three pixels at the left", -3, 100.0f, 7, 111.0f, float(1.1),
       float(100 + double(float(1.1)) * 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloatTarget t;
    flat(t, {pt(c.xLong, 0), pt(c.xShort, 0), pt(c.xLong, 1)}, {c.zLong, c.zShort, c.zLong},
         0x00112233);
    for (int i = 0; i < 7; ++i) {
      const float lane = c.zLeft + float(i % 4) * c.dz;
      EXPECT_EQ(t.zAt(i, 0), i < 4 ? lane : lane + c.dz * 4) << i;
      EXPECT_EQ(t.pixel(i, 0), 0xFF112233u) << i;
    }
    EXPECT_EQ(t.pixel(7, 0), kBackground);
  }
  // The grouping shows: one of the last three differs from 100 + i * dz.
  FloatTarget t;
  flat(t, {pt(0, 0), pt(7, 0), pt(0, 1)}, {100.0f, 108.0f, 100.0f}, 0);
  int differs = 0;
  for (int i = 4; i < 7; ++i) differs += t.zAt(i, 0) != 100.0f + float(i) * eighthSeventh;
  EXPECT_GT(differs, 0);
}

TEST(FlatFloatDepth, OnlyDepthsBelowTheFillValueAreDrawn) {
  struct Case {
    float z;
    bool drawn;
  };
  const Case cases[] = {
      {-100.0f, true},  {6000.0f, true},   {6000.10009765625f, false},  // equal to the fill value
      {6000.5f, false}, {32767.0f, false},
  };
  const std::array<ScreenPoint, 3> face = {pt(-5, 1), pt(20, 3), pt(4, 11)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    FloatTarget t;
    flat(t, face, {c.z, c.z, c.z}, 0);
    int drawn = 0;
    for (int y = 0; y < t.viewHeight; ++y) {
      for (int x = 0; x < t.width; ++x) {
        if (t.pixel(x, y) == kBackground) continue;
        ++drawn;
        ASSERT_EQ(t.zAt(x, y), c.z);
      }
    }
    EXPECT_EQ(drawn > 0, c.drawn);
  }
  // The fixed-point flat triangle draws the same face at the same depth.
  TestTarget fixed;
  fillFlatTriangle(face[0], face[1], face[2], 6001, 6001, 6001, 0, fixed.target());
  EXPECT_NE(fixed.frame, TestTarget().frame);
}

// Equal depth fails, in the groups of four and in the last pixels of a row
// alike, so the face drawn first stays.
TEST(FlatFloatDepth, EqualDepthKeepsTheFirstFace) {
  const std::array<ScreenPoint, 3> face = {pt(0, 0), pt(15, 3), pt(2, 11)};
  const std::array<float, 3> z = {100.3f, 307.9f, 211.1f};
  FloatTarget once, twice;
  flat(once, face, z, 0xAA);
  flat(twice, face, z, 0xAA);
  flat(twice, face, z, 0xBB);
  EXPECT_EQ(twice.frame, once.frame);
  EXPECT_EQ(twice.depth, once.depth);
  EXPECT_NE(once.frame, FloatTarget().frame);
}

}  // namespace
}  // namespace orlesk::raster::filler_tests
