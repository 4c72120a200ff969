#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "raster_support.h"

namespace orlesk::raster::filler_tests {
namespace {

constexpr uint32_t bgr(uint32_t b, uint32_t g, uint32_t r) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// One row: the triangle long end, short end, (long x, 1) covers row 0 only.
TEST(GouraudTriangle, ChannelsAndDepthAlongARow) {
  struct Case {
    const char* name;
    int xLong;
    ColourCorner cLong;
    int xShort;
    ColourCorner cShort;
    std::vector<uint32_t> pixels;  // from x = 0; the rest of the row stays untouched
    std::vector<int32_t> depths;
  };
  const Case cases[] = {
      // dc = (-255 * 256) / 8 = -8160 for blue, +8160 for red: integer parts of i * 31.875
      {"falling blue, rising red",
       0,
       {255, 128, 0, 0},
       8,
       {0, 128, 255, 0},
       {bgr(255, 128, 0), bgr(223, 128, 31), bgr(191, 128, 63), bgr(159, 128, 95),
        bgr(127, 128, 127), bgr(95, 128, 159), bgr(63, 128, 191), bgr(31, 128, 223)},
       {0, 0, 0, 0, 0, 0, 0, 0}},
      // dc = 65280 / 7 = 9325, m = 3: the start is 0 + (27975 >> 8) = 109 whole, so x = 2
      // gives 181 where the unclipped row has 182; z advances exactly by 3 * 365.
      {"clipped at the left: the start colour is whole",
       -3,
       {0, 0, 0, 0},
       4,
       {0, 0, 255, 10},
       {bgr(0, 0, 109), bgr(0, 0, 145), bgr(0, 0, 181), bgr(0, 0, 218)},
       {1095, 1460, 1825, 2190}},
      // dc = -85, m = 1: the clip rounds the start down to 0 and x = 1 reaches -1,
      // which saturates to 0 instead of wrapping to 255.
      {"clipped falling channel stays at 0",
       -1,
       {0, 0, 1, 0},
       2,
       {0, 0, 0, 0},
       {bgr(0, 0, 0), bgr(0, 0, 0)},
       {0, 0}},
      {"the same through a group of four",
       -1,
       {0, 0, 1, 0},
       6,
       {0, 0, 0, 0},
       std::vector<uint32_t>(6, bgr(0, 0, 0)),
       std::vector<int32_t>(6, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTarget t;
    fillGouraudTriangle(pt(c.xLong, 0), pt(c.xShort, 0), pt(c.xLong, 1), c.cLong, c.cShort, c.cLong,
                        t.target());
    for (int x = 0; x < t.width; ++x) {
      if (x < int(c.pixels.size())) {
        EXPECT_EQ(t.pixel(x, 0), c.pixels[x]) << x;
        EXPECT_EQ(t.depthAt(x, 0), c.depths[x]) << x;
      } else {
        EXPECT_EQ(t.pixel(x, 0), kBackground) << x;
      }
    }
    EXPECT_EQ(t.coverage()[1], "................");
  }
}

TEST(GouraudTriangle, EqualCornerColoursGiveThatColourOnTheFlatCoverage) {
  const std::array<ScreenPoint, 3> faces[] = {
      {pt(-5, 1), pt(20, 3), pt(4, 11)},
      {pt(1, 1), pt(13, 5), pt(5, 11)},
      {pt(7, -6), pt(-9, 9), pt(30, 14)},
  };
  const ColourCorner colours[] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {12, 200, 77, 0}};
  for (const auto& f : faces) {
    TestTarget flat;
    fillFlatTriangle(f[0], f[1], f[2], 0, 0, 0, 0, flat.target());
    for (ColourCorner c : colours) {
      SCOPED_TRACE(::testing::Message() << c.b << "," << c.g << "," << c.r);
      TestTarget t;
      fillGouraudTriangle(f[0], f[1], f[2], c, c, c, t.target());
      ASSERT_EQ(t.coverage(), flat.coverage());
      EXPECT_TRUE(t.spareRowsUntouched());
      for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
          if (t.pixel(x, y) != kBackground) {
            ASSERT_EQ(t.pixel(x, y), bgr(c.b, c.g, c.r));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace orlesk::raster::filler_tests
