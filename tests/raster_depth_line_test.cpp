#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "raster/fillers.h"
#include "raster_support.h"

namespace orlesk::raster {
namespace {

using namespace filler_tests;
using Pixels = std::vector<std::pair<int, int>>;

// Every changed frame cell as (x, y) in row order, spare rows included.
Pixels written(const TestTarget& t) {
  Pixels out;
  for (int y = 0; y < t.rows; ++y)
    for (int x = 0; x < t.width; ++x)
      if (t.pixel(x, y) != kBackground) out.push_back({x, y});
  return out;
}

ColourCorner colour(int b, int g, int r, int z) {
  return {uint16_t(b), uint16_t(g), uint16_t(r), int16_t(z)};
}

void gouraudLine(TestTarget& t, int x0, int y0, int x1, int y1) {
  drawGouraudLine(pt(x0, y0), colour(10, 20, 30, 100), pt(x1, y1), colour(200, 100, 50, 400),
                  t.target());
}

const std::vector<uint32_t> kIndexMap = [] {
  std::vector<uint32_t> m(512 * 512);
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = uint32_t(i) | 0x80000000u;
  return m;
}();

void texturedLine(TestTarget& t, int x0, int y0, int x1, int y1) {
  drawTexturedLine(pt(x0, y0), makeCoordPair(3, 4), 100, pt(x1, y1), makeCoordPair(60, 40), 400,
                   kIndexMap.data(), t.target());
}

// The walk is shared: both lines must cover exactly these pixels. The view
// is 32 x 24 with spare rows below it.
TEST(DepthLines, CoverThePixelsOfTheirWalk) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    Pixels pixels;
  };
  const Case cases[] = {
      {"horizontal: the end is not drawn",
       10,
       20,
       14,
       20,
       {{10, 20}, {11, 20}, {12, 20}, {13, 20}}},
      {"horizontal, other way round", 14, 20, 10, 20, {{10, 20}, {11, 20}, {12, 20}, {13, 20}}},
      {"diagonal upwards from the smaller x", 5, 5, 8, 2, {{7, 3}, {6, 4}, {5, 5}}},
      {"vertical", 30, 10, 30, 14, {{30, 10}, {30, 11}, {30, 12}, {30, 13}}},
      {"vertical, other way round", 30, 14, 30, 10, {{30, 10}, {30, 11}, {30, 12}, {30, 13}}},
      {"equal ends draw nothing", 7, 7, 7, 7, {}},
      {"steep: columns truncate", 3, 2, 5, 8, {{3, 2}, {3, 3}, {3, 4}, {3, 5}, {4, 6}, {4, 7}}},
      {"steep from the smaller y", 5, 8, 3, 2, {{3, 2}, {3, 3}, {3, 4}, {3, 5}, {4, 6}, {4, 7}}},
      {"shallow downwards", 2, 1, 8, 3, {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}}},
      {"shallow upwards: rows truncate towards the start",
       2,
       3,
       8,
       1,
       {{6, 1}, {7, 1}, {3, 2}, {4, 2}, {5, 2}, {2, 3}}},
      {"a negative x draws nothing", -1, 5, 4, 5, {}},
      {"a negative y draws nothing", 4, -1, 4, 5, {}},
      {"x past the width draws nothing", 20, 5, 33, 5, {}},
      {"y past the view draws nothing", 4, 5, 4, 25, {}},
      {"x at the width lands in the next row's first cell", 32, 3, 32, 5, {{0, 4}, {0, 5}}},
      {"y at the view height lands in the first spare row",
       3,
       24,
       6,
       24,
       {{3, 24}, {4, 24}, {5, 24}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTarget g(32, 24), t(32, 24);
    gouraudLine(g, c.x0, c.y0, c.x1, c.y1);
    texturedLine(t, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(written(g), c.pixels);
    EXPECT_EQ(written(t), c.pixels);
  }
}

TEST(GouraudLine, ChannelsRunFromTheStartAndTheEndIsNotDrawn) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    TestTarget t;
    const ColourCorner red = colour(0, 0, 255, 10), blue = colour(255, 0, 0, 10);
    if (reversed)
      drawGouraudLine(pt(6, 3), blue, pt(2, 3), red, t.target());
    else
      drawGouraudLine(pt(2, 3), red, pt(6, 3), blue, t.target());
    // Bytes B, G, R and a fourth byte of 0.
    EXPECT_EQ(t.pixel(2, 3), 0x00FF0000u);
    EXPECT_EQ(t.pixel(3, 3), 0x00BF003Fu);
    EXPECT_EQ(t.pixel(4, 3), 0x007F007Fu);
    EXPECT_EQ(t.pixel(5, 3), 0x003F00BFu);
    EXPECT_EQ(t.pixel(6, 3), kBackground);
  }
}

TEST(GouraudLine, DiagonalStartsWithTheColourAndDepthOfItsStart) {
  TestTarget t;
  drawGouraudLine(pt(8, 2), colour(200, 100, 50, 400), pt(5, 5), colour(10, 20, 30, -7),
                  t.target());
  EXPECT_EQ(t.pixel(5, 5), 0x001E140Au);
  EXPECT_EQ(t.depthAt(5, 5), -7 * 256);
  // dB = (190 * 256) / 3: one third of the way at (6, 4).
  EXPECT_EQ(t.pixel(6, 4) & 0xFF, uint32_t((10 * 256 + 16213) >> 8));
}

TEST(DepthLines, DepthTestSkipsPixelsButTheValuesAdvance) {
  TestTarget t;
  t.depth[std::size_t(3) * t.width + 4] = uint32_t(1000 * 256);  // nearer than the line
  const auto draw = [&](int b) {
    drawGouraudLine(pt(2, 3), colour(b, 0, 0, 2000), pt(10, 3), colour(b + 80, 0, 0, 2000),
                    t.target());
  };
  draw(0);
  EXPECT_EQ(t.pixel(4, 3), kBackground);
  EXPECT_EQ(t.depthAt(4, 3), 1000 * 256);
  EXPECT_EQ(t.pixel(5, 3), 30u);  // three steps of 10 from the start
  // Equal depth fails: a second line at the same z changes nothing.
  const std::vector<uint32_t> before = t.frame;
  draw(100);
  EXPECT_EQ(t.frame, before);
}

TEST(TexturedLine, StoresTexelsWithTheirFourthByteAndEachPixelsDepth) {
  // One coordinate pair at both ends: the same texel along the whole line.
  TestTarget t;
  std::vector<uint32_t> map(512 * 512, 0);
  map[7 * 512 + 9] = 0xAB123456;
  drawTexturedLine(pt(1, 1), makeCoordPair(9, 7), 0, pt(12, 1), makeCoordPair(9, 7), 0, map.data(),
                   t.target());
  for (int x = 1; x < 12; ++x) EXPECT_EQ(t.pixel(x, 1), 0xAB123456u) << x;

  // A steep line with a falling depth that goes negative: every pixel tests
  // and stores its own interpolated z, (10 * 256) + i * ((-60 * 256) / 6).
  TestTarget s;
  drawTexturedLine(pt(3, 2), makeCoordPair(0, 0), 10, pt(5, 8), makeCoordPair(0, 0), -50,
                   map.data(), s.target());
  const int columns[] = {3, 3, 3, 3, 4, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.depthAt(columns[i], 2 + i), 2560 - 2560 * i) << i;
}

TEST(TexturedLine, IndexIsMaskedToTheMap) {
  // Coordinates past 511, and a u that wraps past 65535 (the 16-bit
  // difference from 65530 to 5 is +11): every index is masked, none leaves
  // the map. The map's texels hold their own index.
  struct Case {
    const char* name;
    uint16_t u0, v0, u1, v1;
  };
  const Case cases[] = {
      {"far past the map", 600, 1000, 611, 1000},
      {"wrapping u", 65530, 3, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTarget t;
    drawTexturedLine(pt(0, 5), makeCoordPair(c.u0, c.v0), 0, pt(11, 5), makeCoordPair(c.u1, c.v1),
                     0, kIndexMap.data(), t.target());
    for (int i = 0; i < 11; ++i) {
      const uint32_t index = (uint32_t(c.v0) * 512 + c.u0 + uint32_t(i)) & 0x3FFFF;
      EXPECT_EQ(t.pixel(i, 5), index | 0x80000000u) << i;
    }
  }
}

// The packed lanes and running sums against each pixel formed from its
// index, on random lines in and around the view; channels and coordinates
// range over all 16 bits, so saturation and the mask are exercised too.
TEST(DepthLines, FastPathEqualsTheReference) {
  std::mt19937 rng(77);
  const auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  TestTarget fastG(40, 30), refG(40, 30), fastT(40, 30), refT(40, 30);
  for (int n = 0; n < 3000; ++n) {
    const ScreenPoint p0 = pt(in(-2, 42), in(-2, 32)), p1 = pt(in(-2, 42), in(-2, 32));
    const bool wide = in(0, 7) == 0;
    const auto channel = [&] { return wide ? in(0, 65535) : in(0, 255); };
    const ColourCorner c0 = colour(channel(), channel(), channel(), in(-32768, 32767));
    const ColourCorner c1 = colour(channel(), channel(), channel(), in(-32768, 32767));
    drawGouraudLine(p0, c0, p1, c1, fastG.target());
    drawGouraudLine<Path::Reference>(p0, c0, p1, c1, refG.target());
    const CoordPair t0 = makeCoordPair(uint16_t(in(0, 65535)), uint16_t(in(0, 65535)));
    const CoordPair t1 = makeCoordPair(uint16_t(in(0, 65535)), uint16_t(in(0, 65535)));
    drawTexturedLine(p0, t0, c0.z, p1, t1, c1.z, kIndexMap.data(), fastT.target());
    drawTexturedLine<Path::Reference>(p0, t0, c0.z, p1, t1, c1.z, kIndexMap.data(), refT.target());
  }
  EXPECT_EQ(fastG.frame, refG.frame);
  EXPECT_EQ(fastG.depth, refG.depth);
  EXPECT_EQ(fastT.frame, refT.frame);
  EXPECT_EQ(fastT.depth, refT.depth);
  // Nothing beyond the first spare row is ever written.
  for (const TestTarget* t : {&fastG, &fastT}) {
    for (std::size_t i = std::size_t(t->width) * (t->viewHeight + 1); i < t->frame.size(); ++i) {
      ASSERT_EQ(t->frame[i], kBackground) << i;
    }
  }
  // Every Gouraud line pixel has a fourth byte of 0.
  for (uint32_t p : fastG.frame) {
    if (p != kBackground) {
      ASSERT_EQ(p >> 24, 0u);
    }
  }
}

// Bands of rows drawn one after another give the lines of the whole
// target: every cell, the next row's first one at x = width and the spare
// row included, belongs to exactly one band.
TEST(DepthLines, BandsOfRowsTogetherDrawTheWholeLines) {
  std::mt19937 rng(78);
  const auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  TestTarget whole(40, 30), banded(40, 30);
  for (int n = 0; n < 2000; ++n) {
    const ScreenPoint p0 = pt(in(-1, 40), in(-1, 30)), p1 = pt(in(-1, 40), in(-1, 30));
    const ColourCorner c0 = colour(in(0, 255), in(0, 255), in(0, 255), in(-300, 300));
    const ColourCorner c1 = colour(in(0, 255), in(0, 255), in(0, 255), in(-300, 300));
    drawGouraudLine(p0, c0, p1, c1, whole.target());
    for (int top : {0, 7, 14, 29}) {
      Target band = banded.target();
      band.bandTop = top;
      band.bandBottom = top == 29 ? INT32_MAX : top == 14 ? 29 : top + 7;
      drawGouraudLine(p0, c0, p1, c1, band);
    }
  }
  EXPECT_EQ(whole.frame, banded.frame);
  EXPECT_EQ(whole.depth, banded.depth);
}

}  // namespace
}  // namespace orlesk::raster
