// The texture mixes (Gouraud times texture, texture times environment) and
// what the five newer fillers share: row steps of z and shared edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "raster_support.h"

namespace orlesk::raster::filler_tests {
namespace {

// With a constant map the result doesn't depend on which texel is read, so tests of depth and
// coverage can use any texture pair.
const std::vector<uint32_t> kWhite(512 * 512, 0xFFFFFFFFu);
const std::vector<uint8_t> kFlatBump(512 * 512, 100);

// On row 3 this face spans from about x = -3 to x = 20, so it is clipped at both sides of the
// 16-pixel view.
const std::array<ScreenPoint, 3> kFace = {pt(-5, 1), pt(20, 3), pt(4, 11)};

TEST(GouraudTexturedTriangle, TheTexelTimesTheColourWithAFourthByteOfZero) {
  struct Case {
    const char* name;
    // The members are blue, green, red and z. The z of 7 is why each case expects a depth of 7 *
    // 256.
    ColourCorner colour;
    int u, v;            // the pair at every corner
    int texelU, texelV;  // where it reads
    uint32_t texel, expected;
  };
  // Each channel is texel * colour >> 8: 255 * 255 >> 8 = 254 (0xFE), and the red stripe gives 255
  // * 95 >> 8 = 94 (0x5E). The texel index is v * 512 + u, so u = 512 on row 40 is index 41 * 512,
  // and v = 512 runs past the last texel and wraps to row 0.
  const Case cases[] = {
      {"white under white", {255, 255, 255, 7}, 30, 40, 30, 40, 0xFFFFFFFF, 0x00FEFEFE},
      {"red stripe", {52, 130, 95, 7}, 30, 40, 30, 40, 0x00FF0000, 0x005E0000},
      {"black corners still take the depth", {0, 0, 0, 7}, 30, 40, 30, 40, 0xFFFFFFFF, 0},
      {"u = 512 reads column 0 of the next row",
       {255, 255, 255, 7},
       512,
       40,
       0,
       41,
       0x80402010,
       0x003F1F0F},
      {"v = 512 wraps to row 0", {255, 255, 255, 7}, 9, 512, 9, 0, 0x80402010, 0x003F1F0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> texture(512 * 512, 0x11111111);
    // With the same pair at all corners the texture steps are zero, so every pixel reads this one
    // texel. A read from anywhere else returns the fill value and breaks the uniform colour.
    texture[c.texelV * 512 + c.texelU] = c.texel;
    const CoordPair t = makeCoordPair(uint16_t(c.u), uint16_t(c.v));
    TestTarget target;
    fillGouraudTexturedTriangle(kFace[0], kFace[1], kFace[2], c.colour, c.colour, c.colour, t, t, t,
                                texture.data(), target.target());
    EXPECT_GT(expectUniform(target, c.expected, 7 * 256), 50);
  }
}

// The channels reach each row whole, fractions included, so the product is
// not the integer-ended Gouraud row made one darker. Red falls from the long
// edge's 6 * 65280 / 7 (truncated slope 9325: 218.55) to 0 across row 6.
TEST(GouraudTexturedTriangle, ChannelsReachTheRowsWithTheirFractions) {
  TestTarget t;
  const ColourCorner dark{0, 0, 0, 0}, red{0, 0, 255, 0};
  const CoordPair c = makeCoordPair(0, 0);
  fillGouraudTexturedTriangle(pt(0, 0), pt(8, 7), pt(0, 7), dark, dark, red, c, c, c, kWhite.data(),
                              t.target());
  // pixel i: 255 * integer part of (55950 - 9325 i) / 256, over 256
  const int red6[] = {217, 181, 144, 108, 71, 35};
  // Pixel 1 shows the kept fraction: 55950 - 9325 = 46625 has integer part 182, and 255 * 182 >> 8
  // = 181. A row started from the whole value 218 would step by 55808 / 6 = 9301, reach 46507 with
  // integer part 181, and end at 180.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(t.pixel(x, 6), uint32_t(red6[x]) << 16) << x;
  // The right edge is at 6 * 8 / 7 = 6.86 on row 6, so column 5 is the last one drawn.
  EXPECT_EQ(t.pixel(6, 6), kBackground);
}

TEST(DoubleTexturedTriangle, TheTextureTimesTheEnvironmentInAllFourBytes) {
  struct Case {
    const char* name;
    uint32_t texel, envTexel, expected;
  };
  // The product is taken per byte as texel * envTexel >> 8, for example 255 * 128 >> 8 = 127
  // (0x7F). Unlike the Gouraud mix, the fourth byte is multiplied as well, so it is 0 only if the
  // product is.
  const Case cases[] = {
      {"white texture: each byte one lower", 0xFFFFFFFF, 0xFFFFFFFF, 0xFEFEFEFE},
      {"white texture: 1 becomes 0, 0 stays 0", 0xFFFFFFFF, 0x01FF0080, 0x00FE007F},
      {"a black texel stays black", 0x00000000, 0xFFFFFFFF, 0x00000000},
      {"a red stripe keeps its fourth byte of 0", 0x00FF0000, 0xFFFFFFFF, 0x00FE0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fills differ from the chosen texels, and neither pair has equal members, so a lookup
    // with its two coordinates swapped lands on a fill value.
    std::vector<uint32_t> texture(512 * 512, 0x11111111), env(512 * 512, 0x22222222);
    texture[40 * 512 + 30] = c.texel;   // the texture pair (30, 40): v picks the row
    env[300 * 512 + 100] = c.envTexel;  // the environment pair (100, 300): ey picks the row
    const CoordPair t = makeCoordPair(30, 40), e = makeCoordPair(100, 300);
    TestTarget target;
    fillDoubleTexturedTriangle(kFace[0], kFace[1], kFace[2], t, t, t, e, e, e, 3, 3, 3, env.data(),
                               texture.data(), target.target());
    EXPECT_GT(expectUniform(target, c.expected, 3 * 256), 50);
  }
}

TEST(DoubleTexturedTriangle, AGroupWhereOnlyTheSecondPixelPassesChangesOnlyIt) {
  TestTarget t;
  // Only x = 1 holds the cleared depth. The other cells hold 0, nearer than the 10 * 256 being
  // drawn, so their colour and depth must both survive.
  for (int x = 0; x < 16; ++x) t.depth[x] = x == 1 ? kFixedDepthClear : 0;
  const std::vector<uint32_t> before = t.frame;
  const CoordPair c = makeCoordPair(5, 5);
  fillDoubleTexturedTriangle(pt(0, 0), pt(8, 0), pt(0, 1), c, c, c, c, c, c, 10, 10, 10,
                             kWhite.data(), kWhite.data(), t.target());
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(t.pixel(x, 0), x == 1 ? 0xFEFEFEFEu : before[x]) << x;
    EXPECT_EQ(t.depthAt(x, 0), x == 1 ? 10 * 256 : 0) << x;
  }
}

// The fixed-point fillers among the new ones, with constant maps.
struct NewFiller {
  const char* name;
  // A plain function pointer, so the lambdas stored here can't capture; their maps have to be
  // globals.
  void (*draw)(const std::array<ScreenPoint, 3>& p, const std::array<int16_t, 3>& z,
               const Target& t);
};

// The order matters: the z step test looks up its expected step by index in this table, so a new
// entry needs a matching one there.
const NewFiller kFixedPoint[] = {
    {"bump",
     [](const auto& p, const auto& z, const Target& t) {
       const CoordPair c = makeCoordPair(9, 9);
       fillBumpTriangle(p[0], p[1], p[2], c, c, c, c, c, c, z[0], z[1], z[2], kWhite.data(),
                        kFlatBump.data(), t);
     }},
    {"Gouraud and texture",
     [](const auto& p, const auto& z, const Target& t) {
       const CoordPair c = makeCoordPair(9, 9);
       fillGouraudTexturedTriangle(p[0], p[1], p[2], {9, 9, 9, z[0]}, {9, 9, 9, z[1]},
                                   {9, 9, 9, z[2]}, c, c, c, kWhite.data(), t);
     }},
    {"double texture",
     [](const auto& p, const auto& z, const Target& t) {
       const CoordPair c = makeCoordPair(9, 9);
       fillDoubleTexturedTriangle(p[0], p[1], p[2], c, c, c, c, c, c, z[0], z[1], z[2],
                                  kWhite.data(), kWhite.data(), t);
     }},
    {"bump and texture",
     [](const auto& p, const auto& z, const Target& t) {
       const CoordPair c = makeCoordPair(9, 9);
       fillBumpTexturedTriangle(p[0], p[1], p[2], c, c, c, c, c, c, z[0], z[1], z[2], kWhite.data(),
                                c, c, c, kWhite.data(), kFlatBump.data(), t);
     }},
};

// Row ends z = 0 and 10 over 7 pixels: 2560 / 7 = 365.7 per pixel, rounded
// only by the bump and texture triangle.
TEST(NewFillers, ZStepsAcrossARow) {
  // One entry per filler in kFixedPoint, in the same order. Truncation gives 365 and rounding 366,
  // so by x = 6 the depths are 2190 and 2196.
  const int steps[] = {365, 365, 365, 366};
  for (std::size_t f = 0; f < std::size(kFixedPoint); ++f) {
    SCOPED_TRACE(kFixedPoint[f].name);
    TestTarget t;
    kFixedPoint[f].draw({pt(0, 0), pt(7, 0), pt(0, 1)}, {0, 10, 0}, t.target());
    for (int x = 0; x < 7; ++x) EXPECT_EQ(t.depthAt(x, 0), x * steps[f]) << x;
    EXPECT_EQ(t.pixel(7, 0), kBackground);
  }
}

TEST(NewFillers, FacesSharingEdgesNeitherOverlapNorLeaveGaps) {
  using Face = std::array<ScreenPoint, 3>;
  std::vector<NewFiller> fillers(std::begin(kFixedPoint), std::end(kFixedPoint));
  // This filler takes float depths, so the int16_t z values convert in the call. It stays out of
  // kFixedPoint because the z step test expects fixed-point cells.
  fillers.push_back({"flat, float depth", [](const auto& p, const auto& z, const Target& t) {
                       fillFlatTriangleFloatDepth(p[0], p[1], p[2], z[0], z[1], z[2], 0x336699, t);
                     }});
  const ScreenPoint centre = pt(8, 6);
  const ScreenPoint ring[] = {pt(8, -4), pt(17, 1), pt(18, 11), pt(8, 15), pt(-2, 10), pt(-1, 0)};
  std::vector<Face> fan;
  for (int i = 0; i < 6; ++i) fan.push_back({centre, ring[i], ring[(i + 1) % 6]});
  const std::vector<Face> polygons[] = {
      {{pt(0, 0), pt(12, 2), pt(15, 10)}, {pt(0, 0), pt(15, 10), pt(3, 11)}},
      fan,
  };
  for (const NewFiller& f : fillers) {
    for (const std::vector<Face>& faces : polygons) {
      SCOPED_TRACE(::testing::Message() << f.name << ", " << faces.size() << " faces");
      std::vector<int> count(16 * 12, 0);
      for (const Face& face : faces) {
        // All faces are drawn at z = 0, so each needs its own target: on a shared one the depth
        // test would hide overlaps from the count.
        TestTarget t;
        std::fill(t.depth.begin(), t.depth.end(), kFloatDepthCleared);  // farther in both formats
        f.draw(face, {0, 0, 0}, t.target());
        addCoverage(t, count);
      }
      // The quad has an area of 112.5, so a bound of 100 fails a filler that leaves out a large
      // part of it.
      EXPECT_GT(expectNoOverlapOrGap(count, 16, 12), 100);
    }
  }
}

}  // namespace
}  // namespace orlesk::raster::filler_tests
