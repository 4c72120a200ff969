// The bump family: the bump triangle and the bump and texture triangle share
// the tilted environment lookup; their slopes and steps differ.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "raster_support.h"

namespace orlesk::raster::filler_tests {
namespace {

uint32_t indexTexel(int row, int column) { return indexMap()[row * 512 + column]; }

const std::vector<uint32_t> kWhite(512 * 512, 0xFFFFFFFFu);

// A texel times white: every byte one lower, 0 staying 0.
uint32_t lessOne(uint32_t c) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const uint32_t b = (c >> s) & 0xFF;
    out |= (b == 0 ? 0 : b - 1) << s;
  }
  return out;
}

struct Heights {
  std::vector<uint8_t> h = std::vector<uint8_t>(512 * 512, 100);
  void set(int u, int v, int height) { h[(v & 511) * 512 + (u & 511)] = uint8_t(height); }
};

// One corner's inputs; the bump and texture triangle gets the bump pair as
// its texture pair too, as the frame renderer hands it over.
struct In {
  ScreenPoint p;
  CoordPair t, e;
  int16_t z;
};

// The two fillers as one call, with what a pixel turns into when the
// texture is white: the environment texel for the bump triangle, that texel
// one lower per byte for the bump and texture triangle, black either way.
struct BumpFiller {
  const char* name;
  void (*draw)(TestTarget&, const std::array<In, 3>&, const Heights&);
  uint32_t (*expected)(uint32_t environmentTexel);
};

const BumpFiller kFillers[] = {
    {"bump",
     [](TestTarget& t, const std::array<In, 3>& c, const Heights& b) {
       fillBumpTriangle(c[0].p, c[1].p, c[2].p, c[0].t, c[1].t, c[2].t, c[0].e, c[1].e, c[2].e,
                        c[0].z, c[1].z, c[2].z, indexMap().data(), b.h.data(), t.target());
     },
     [](uint32_t e) { return e; }},
    {"bump and texture",
     [](TestTarget& t, const std::array<In, 3>& c, const Heights& b) {
       fillBumpTexturedTriangle(c[0].p, c[1].p, c[2].p, c[0].t, c[1].t, c[2].t, c[0].e, c[1].e,
                                c[2].e, c[0].z, c[1].z, c[2].z, kWhite.data(), c[0].t, c[1].t,
                                c[2].t, indexMap().data(), b.h.data(), t.target());
     },
     lessOne},
};

const std::array<ScreenPoint, 3> kFace = {pt(-5, 1), pt(20, 3), pt(4, 11)};

std::array<In, 3> sameAtEveryCorner(std::array<ScreenPoint, 3> p, CoordPair t, CoordPair e,
                                    int16_t z) {
  return {In{p[0], t, e, z}, In{p[1], t, e, z}, In{p[2], t, e, z}};
}

TEST(BumpFamily, TheTiltPicksAnEnvironmentTexelOrBlackThatStillTakesTheDepth) {
  // The bump pair (10, 20) at every corner: slopes sx = h(9, 20) - h(11, 20)
  // and sy = h(10, 19) - h(10, 21); column = ey + sx, row = ex + sy.
  struct Case {
    const char* name;
    int left, right, up, down;
    int ex, ey;
    int row, column;  // -1: off the map, black
  };
  const Case cases[] = {
      {"equal heights: ex picks the row, ey the column", 100, 100, 100, 100, 100, 300, 100, 300},
      {"steepest left slope onto the last column", 255, 0, 100, 100, 100, 256, 100, 511},
      {"steepest left slope past the last column", 255, 0, 100, 100, 100, 257, -1, -1},
      {"steepest right slope onto column 0", 0, 255, 100, 100, 100, 255, 100, 0},
      {"steepest right slope below column 0", 0, 255, 100, 100, 100, 254, -1, -1},
      {"upper slope past the last row", 100, 100, 255, 0, 257, 40, -1, -1},
      {"lower slope onto row 0", 100, 100, 0, 255, 255, 40, 0, 40},
      {"lower slope above row 0", 100, 100, 0, 255, 254, 40, -1, -1},
  };
  for (const BumpFiller& f : kFillers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << f.name << ": " << c.name);
      Heights b;
      b.set(9, 20, c.left);
      b.set(11, 20, c.right);
      b.set(10, 19, c.up);
      b.set(10, 21, c.down);
      TestTarget t;
      const CoordPair e = makeCoordPair(uint16_t(c.ex), uint16_t(c.ey));
      f.draw(t, sameAtEveryCorner(kFace, makeCoordPair(10, 20), e, 5), b);
      const uint32_t colour = c.row < 0 ? 0u : f.expected(indexTexel(c.row, c.column));
      EXPECT_GT(expectUniform(t, colour, 5 * 256), 50);
      // A farther face drawn afterwards stays hidden, black pixels included.
      const std::vector<uint32_t> before = t.frame;
      fillFlatTriangle(kFace[0], kFace[1], kFace[2], 6, 6, 6, 0x123456, t.target());
      EXPECT_EQ(t.frame, before);
    }
  }
}

TEST(BumpFamily, TheEnvironmentPairEntersTransposedAgainstTheAffineModes) {
  Heights flat;
  const CoordPair e = makeCoordPair(100, 300);
  TestTarget bump, affine, mixed;
  kFillers[0].draw(bump, sameAtEveryCorner(kFace, makeCoordPair(7, 7), e, 0), flat);
  fillTexturedTriangle(kFace[0], kFace[1], kFace[2], e, e, e, 0, 0, 0, indexMap().data(),
                       affine.target());
  fillDoubleTexturedTriangle(kFace[0], kFace[1], kFace[2], e, e, e, e, e, e, 0, 0, 0,
                             indexMap().data(), kWhite.data(), mixed.target());
  EXPECT_GT(expectUniform(bump, indexTexel(100, 300), 0), 50);
  EXPECT_GT(expectUniform(affine, indexTexel(300, 100), 0), 50);
  EXPECT_GT(expectUniform(mixed, lessOne(indexTexel(300, 100)), 0), 50);
}

TEST(BumpFamily, BumpNeighboursWrapLikeOneLongLine) {
  // The one neighbour that differs from the flat 100 lies across the map's
  // edge; ex = 100 and ey = 200, so the pixel shows row 100 + sy, column
  // 200 + sx.
  struct Case {
    const char* name;
    int u, v;
    int nu, nv, height;  // the neighbour set apart
    int sx, sy;
  };
  const Case cases[] = {
      {"column 0: left neighbour at the end of the row above", 0, 5, 511, 4, 150, 50, 0},
      {"column 511: right neighbour at the start of the row below", 511, 5, 0, 6, 150, -50, 0},
      {"row 0: upper neighbour in row 511", 7, 0, 7, 511, 130, 0, 30},
      {"row 511: lower neighbour in row 0", 7, 511, 7, 0, 130, 0, -30},
      {"texel 0: left neighbour is the last texel", 0, 0, 511, 511, 120, 20, 0},
  };
  for (const BumpFiller& f : kFillers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << f.name << ": " << c.name);
      Heights b;
      b.set(c.nu, c.nv, c.height);
      TestTarget t;
      f.draw(t,
             sameAtEveryCorner(kFace, makeCoordPair(uint16_t(c.u), uint16_t(c.v)),
                               makeCoordPair(100, 200), 0),
             b);
      EXPECT_GT(expectUniform(t, f.expected(indexTexel(100 + c.sy, 200 + c.sx)), 0), 50);
    }
  }
}

TEST(BumpFamily, BumpPairsOffTheMapWrapThroughTheIndexMask) {
  Heights b;
  std::mt19937 rng(3);
  for (uint8_t& h : b.h) h = uint8_t(rng() % 40);
  struct Case {
    int u, v, sameU, sameV;
  };
  const Case cases[] = {
      {512, 5, 0, 6},       // column 512 is column 0 of the next row
      {600, 700, 88, 189},  // (700 * 512 + 600) mod 262144 = 189 * 512 + 88
      {0xFFFF, 0, 511, 127},
      {3, 0xFFFF, 3, 511},
  };
  for (const BumpFiller& f : kFillers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << f.name << ": " << c.u << "," << c.v);
      TestTarget off, on;
      const CoordPair e = makeCoordPair(250, 260);
      f.draw(off, sameAtEveryCorner(kFace, makeCoordPair(uint16_t(c.u), uint16_t(c.v)), e, 0), b);
      f.draw(on,
             sameAtEveryCorner(kFace, makeCoordPair(uint16_t(c.sameU), uint16_t(c.sameV)), e, 0),
             b);
      EXPECT_EQ(off.frame, on.frame);
      EXPECT_NE(off.frame, TestTarget().frame);
    }
  }
}

// u runs from 0 to 256 down a vertical long edge of 256 rows; 255/256 of
// its change per row leaves it at 254.0039 in row 255, where exact slopes
// give 255. h(253, 0) = 140 makes sx = 40 at column 254 only. The double
// texture triangle shares the rule; there u picks the texel directly.
TEST(BumpFamily, MapCoordinatesFallShortAlongAnEdge) {
  Heights b;
  b.set(253, 0, 140);
  const CoordPair e = makeCoordPair(100, 200);
  const auto in = [&](ScreenPoint p, int u) { return In{p, makeCoordPair(uint16_t(u), 0), e, 0}; };
  const std::array<In, 3> face = {in(pt(0, 0), 0), in(pt(8, 256), 256), in(pt(0, 256), 256)};
  for (const BumpFiller& f : kFillers) {
    SCOPED_TRACE(f.name);
    TestTarget t(16, 260);
    f.draw(t, face, b);
    EXPECT_EQ(t.pixel(0, 255), f.expected(indexTexel(100, 240)));
    EXPECT_EQ(t.pixel(0, 0), kBackground);  // the single top corner's row is empty
    EXPECT_EQ(t.pixel(0, 40), f.expected(indexTexel(100, 200)));  // u = 39.84: no tilt
  }
  TestTarget t(16, 260);
  fillDoubleTexturedTriangle(face[0].p, face[1].p, face[2].p, face[0].t, face[1].t, face[2].t, e, e,
                             e, 0, 0, 0, kWhite.data(), indexMap().data(), t.target());
  EXPECT_EQ(t.pixel(0, 255), lessOne(indexTexel(0, 254)));
  EXPECT_EQ(t.pixel(0, 40), lessOne(indexTexel(0, 39)));
}

// The long edge from (0, 0) to (256, 256): exact slopes put it at x = 255 in
// row 255; the bump and texture triangle's 255/256 slope stops at 254.
TEST(BumpFamily, OnlyTheBumpAndTextureTriangleBendsItsEdges) {
  struct Case {
    const BumpFiller& f;
    int firstX;
  };
  const Case cases[] = {{kFillers[0], 255}, {kFillers[1], 254}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f.name);
    TestTarget t(320, 260);
    Heights flat;
    c.f.draw(t,
             sameAtEveryCorner({pt(0, 0), pt(300, 0), pt(256, 256)}, makeCoordPair(1, 1),
                               makeCoordPair(10, 10), 0),
             flat);
    EXPECT_EQ(t.pixel(c.firstX - 1, 255), kBackground);
    EXPECT_NE(t.pixel(c.firstX, 255), kBackground);
  }
}

}  // namespace
}  // namespace orlesk::raster::filler_tests
