/*
 * Checks the textured filler against texels worked out by hand. Each test draws one face into a
 * fresh TestTarget through a helper that samples indexMap(), then reads the frame back. As every
 * texel there holds its own index, a pixel's value tells which map cell was read.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "raster_support.h"

namespace orlesk::raster::filler_tests {
namespace {

// Both coordinates must lie in 0 to 511, as nothing here checks them.
uint32_t texel(int u, int v) { return indexMap()[v * 512 + u]; }

void textured(TestTarget& t, std::array<ScreenPoint, 3> p, std::array<CoordPair, 3> c) {
  fillTexturedTriangle(p[0], p[1], p[2], c[0], c[1], c[2], 0, 0, 0, indexMap().data(), t.target());
}

TEST(TexturedTriangle, AnyCoordinateOutsideTheMapDropsTheWholeFace) {
  // Corners lie beyond the left and right sides of the view, so rows are clipped too.
  const std::array<ScreenPoint, 3> face = {pt(-5, 1), pt(20, 3), pt(4, 11)};
  struct Case {
    const char* name;
    std::array<CoordPair, 3> c;
    bool drawn;
  };
  // Each rejected case has one bad coordinate at one corner, so a check that left out a corner or
  // an axis would let it through. 0xFFFF and 0x8000 are -1 and -32768 as signed 16-bit values.
  const Case cases[] = {
      {"corners of the map",
       {makeCoordPair(0, 0), makeCoordPair(511, 0), makeCoordPair(0, 511)},
       true},
      {"u = 512", {makeCoordPair(0, 0), makeCoordPair(512, 0), makeCoordPair(0, 511)}, false},
      {"v = 512", {makeCoordPair(0, 0), makeCoordPair(511, 0), makeCoordPair(0, 512)}, false},
      {"u = -1", {makeCoordPair(0xFFFF, 0), makeCoordPair(5, 5), makeCoordPair(6, 6)}, false},
      {"v = -1", {makeCoordPair(5, 5), makeCoordPair(6, 6), makeCoordPair(0, 0xFFFF)}, false},
      {"v = -32768", {makeCoordPair(5, 5), makeCoordPair(0, 0x8000), makeCoordPair(6, 6)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTarget t;
    textured(t, face, c.c);
    TestTarget untouched;
    if (c.drawn) {
      EXPECT_NE(t.frame, untouched.frame);
    } else {
      EXPECT_EQ(t.frame, untouched.frame);
      // A dropped face must leave no depth behind either, or it would hide later faces.
      EXPECT_EQ(t.depth, untouched.depth);
    }
  }
}

// One row: the triangle long end, short end, (long x, 1) covers row 0 only.
TEST(TexturedTriangle, CoordinatesAlongARowPickTheNearestTexel) {
  struct End {
    int x, u, v;
  };
  struct Case {
    const char* name;
    End longEnd, shortEnd;
    std::vector<uint32_t> pixels;  // from x = 0; the rest of the row stays untouched
  };
  // Coordinates are rounded down. In the first case v grows by 128/256 per pixel, so x = 3 has v =
  // 1.5 and reads row 1.
  const Case cases[] = {
      {"u steps one texel, v half a texel",
       {0, 0, 0},
       {8, 8, 4},
       {texel(0, 0), texel(1, 0), texel(2, 1), texel(3, 1), texel(4, 2), texel(5, 2), texel(6, 3),
        texel(7, 3)}},
      // du = 4096 / 8 = 512; the clip advances u by 3 steps to 6 texels
      {"clipped at the left",
       {-3, 0, 0},
       {5, 16, 0},
       {texel(6, 0), texel(8, 0), texel(10, 0), texel(12, 0), texel(14, 0)}},
      {"less than a texel across the row repeats it",
       {0, 0, 0},
       {8, 1, 0},
       std::vector<uint32_t>(8, texel(0, 0))},
      {"v selects the row, falling",
       {0, 10, 9},
       {5, 10, 4},
       {texel(10, 9), texel(10, 8), texel(10, 7), texel(10, 6), texel(10, 5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTarget t;
    const auto pair = [](End e) { return makeCoordPair(uint16_t(e.u), uint16_t(e.v)); };
    // The third corner repeats the long end's pair, so the coordinates do not change down that
    // edge.
    textured(t, {pt(c.longEnd.x, 0), pt(c.shortEnd.x, 0), pt(c.longEnd.x, 1)},
             {pair(c.longEnd), pair(c.shortEnd), pair(c.longEnd)});
    // The short end is exclusive: an edge from 0 to 8 draws x = 0 to 7.
    for (int x = 0; x < t.width; ++x) {
      EXPECT_EQ(t.pixel(x, 0), x < int(c.pixels.size()) ? c.pixels[x] : kBackground) << x;
    }
    EXPECT_EQ(t.coverage()[1], "................");
  }
}

TEST(TexturedTriangle, OnePairAtEveryCornerShowsThatTexelWithItsFourthByte) {
  const std::array<ScreenPoint, 3> face = {pt(-5, 1), pt(20, 3), pt(4, 11)};
  // The second pair is the last texel of the map.
  const std::array<int, 2> pairs[] = {{10, 3}, {511, 511}};
  for (const auto& [u, v] : pairs) {
    SCOPED_TRACE(::testing::Message() << u << "," << v);
    TestTarget t;
    const CoordPair c = makeCoordPair(uint16_t(u), uint16_t(v));
    textured(t, face, {c, c, c});
    int drawn = 0;
    for (uint32_t p : t.frame) {
      if (p == kBackground) continue;
      ++drawn;
      ASSERT_EQ(p, texel(u, v));
    }
    EXPECT_GT(drawn, 50);
  }
  // Checks the helper itself: the index is 1546, and 1546 % 251 + 1 = 41, so the texel is
  // 0x2900060A.
  EXPECT_EQ(texel(10, 3), (3u * 512 + 10) | (1546u % 251 + 1) << 24);
}

}  // namespace
}  // namespace orlesk::raster::filler_tests
