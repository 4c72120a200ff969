// The fast fillers (groups of four, rows outside the view skipped) against
// the plain per-pixel rule that walks every row, on fixed-seed random
// triangles: frames and depths must be equal bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "raster_support.h"

namespace orlesk::raster::filler_tests {
namespace {

// Draws the same fixed-seed random triangles through a fast filler and through the per-pixel
// reference, and requires equal frames and depths after every face. RandomFaces supplies corners
// and attributes; expectSameAsReference owns two targets and two generators with one seed, and
// calls a test's lambda once for each path. The two generators stay in step only while a lambda
// takes the same random values in the same order whichever path it is told to draw, so the lambdas
// draw all their values first and choose the filler last.
class RandomFaces {
 public:
  explicit RandomFaces(uint32_t seed) : rng_(seed) {}

  // Both ends are included. The distribution is built anew for each call and keeps nothing between
  // calls, so a result depends on rng_ and the range alone.
  int in(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Mostly around the view and across its edges; now and then a corner far
  // outside, up to the ends of the 16-bit range.
  ScreenPoint point() {
    // Kinds 0 to 2 out of 20 send x, y or both far out, so about 15 corners in 100 may leave the
    // near range.
    const int kind = in(0, 19);
    const auto far = [&] {
      // Both random entries are drawn even when another one is picked, so the choice of entry
      // doesn't change which draws are made.
      const int f[] = {-32768, 32767, in(-32768, 32767), in(-300, 300)};
      return f[in(0, 3)];
    };
    if (kind == 0) return pt(far(), in(-14, 26));
    if (kind == 1) return pt(in(-20, 36), far());
    if (kind == 2) return pt(far(), far());
    return pt(in(-20, 36), in(-14, 26));
  }
  // Faces that work the edge set-up: slivers with edges of zero to two
  // rows and rows one or two pixels wide, edges thousands of rows long
  // (past the tabled reciprocals), corners far left of the view, so that
  // rows are clipped by thousands of pixels, and faces across the 16-bit
  // range.
  std::array<ScreenPoint, 3> edgeFace() {
    // Three pixels past the 16 x 12 view on the left and top, four on the right and bottom, so
    // that short edges also straddle the view's borders.
    const ScreenPoint near = pt(in(-3, 19), in(-3, 15));
    const auto inView = [&] { return pt(in(-3, 19), in(-3, 15)); };
    switch (in(0, 3)) {
      // The second corner lies at most two columns and two rows from the first. An offset of 0, 0
      // gives two equal corners, a face without area.
      case 0:
        return {near, pt(pointX(near) + in(-2, 2), pointY(near) + in(0, 2)), inView()};
      // The first corner is at row -1024 or above and the last at row 12 or below, so the edge
      // between them spans at least 1036 rows and passes the whole height of a 12-row view.
      case 1:
        return {pt(in(-40, 60), in(-30000, -1024)), inView(), pt(in(-40, 60), in(12, 3000))};
      // All three corners stay within rows -3 to 15, so the edges are short and very flat: up to
      // 30000 columns over a few rows.
      case 2:
        return {pt(in(-30000, -1), in(-3, 15)), inView(), pt(in(-5000, 19), in(-3, 15))};
      // Two free corners can differ by up to 65535 in x or y, more than a signed 16-bit difference
      // holds.
      default:
        return {pt(in(-32768, 32767), in(-32768, 32767)), inView(),
                pt(in(-32768, 32767), in(-32768, 32767))};
    }
  }
  // Now and then at the ends of the 16-bit range, where the differences
  // wrap.
  int16_t wideZ() { return in(0, 9) == 0 ? int16_t(in(-32768, 32767)) : z(); }
  // One value in 20 is any 16-bit number, one is 0 and two are 255; the rest are ordinary
  // channels. The exact ends are forced because a step that is slightly off shows there first, as
  // a value below 0 or above 255.
  uint16_t wideChannel() {
    const int kind = in(0, 19);
    if (kind == 0) return uint16_t(in(0, 0xFFFF));
    if (kind < 4) return kind == 1 ? 0 : 255;
    return channel();
  }
  // Forces the first and last texel of a 512-wide map one time in ten each, on top of the even
  // spread.
  uint16_t edgeCoordinate() {
    const int kind = in(0, 9);
    return uint16_t(kind == 0 ? 0 : kind == 1 ? 511 : in(0, 511));
  }

  // Only 81 values, so that faces often cross or tie in depth and the depth test's equal case
  // comes up.
  int16_t z() { return int16_t(in(-40, 40)); }
  uint16_t channel() { return uint16_t(in(0, 255)); }
  // One time in 41 the range is all 16 bits, so both paths must treat a coordinate past 511 alike.
  uint16_t coordinate() { return uint16_t(in(0, 40) == 0 ? in(0, 0xFFFF) : in(0, 511)); }
  // The order in which the two arguments are evaluated is left to the compiler, but both
  // generators run this same code, so they still agree.
  CoordPair pair() { return makeCoordPair(coordinate(), coordinate()); }
  // Projected depths unrounded, a few beyond the float clear value.
  float floatZ() { return float(in(-4000, 45000)) / 7.0f; }

 private:
  // The only state. The engine's sequence is fixed by the standard, the distribution's mapping is
  // not, so another standard library may give other faces from the same seed.
  std::mt19937 rng_;
};

using Size = std::array<int, 3>;  // width, view height, spare rows

// The draw callable takes the generator, the target and true for the reference path.
// minimumCoverage is the percentage of the view that has to be exceeded at the end.
template <class Draw>
void expectSameAsReference(Draw draw, uint32_t depthClear = kFixedDepthClear,
                           int minimumCoverage = 90,
                           std::vector<Size> sizes = {{16, 12, 4}, {13, 9, 3}}) {
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s[0] << " x " << s[1]);
    TestTarget fast(s[0], s[1], s[2]), slow(s[0], s[1], s[2]);
    // TestTarget starts with the fixed-point clear value; a float-depth test needs its own, and
    // both buffers must begin equal.
    std::fill(fast.depth.begin(), fast.depth.end(), depthClear);
    slow.depth = fast.depth;
    RandomFaces fastFaces(1234), slowFaces(1234);
    // Nothing is cleared between faces, so later ones are tested against depths and colours left
    // by earlier ones.
    for (int i = 0; i < 300; ++i) {
      draw(fastFaces, fast.target(), false);
      draw(slowFaces, slow.target(), true);
      // Stops at the first differing face, since later differences could merely follow from it.
      // ASSERT leaves this function only; a test that calls it several times goes on with its next
      // call.
      ASSERT_EQ(fast.frame, slow.frame) << "after face " << i;
      ASSERT_EQ(fast.depth, slow.depth) << "after face " << i;
    }
    // Equality alone would pass if both paths wrote below the view in the same way, so the spare
    // cells are held against their initial values. At 16 x 12 with four spare rows these are cells
    // 192 to 255.
    for (std::size_t k = std::size_t(s[0]) * s[1]; k < fast.frame.size(); ++k) {
      ASSERT_EQ(fast.frame[k], kBackground) << "spare cell " << k;
      ASSERT_EQ(fast.depth[k], depthClear) << "spare cell " << k;
    }
    int drawn = 0;
    for (uint32_t p : fast.frame) drawn += p != kBackground;
    // Two empty frames would also be equal, so the faces must really have covered the view. The
    // division rounds down: 192 * 90 / 100 is 172, so at least 173 of 192 pixels must have
    // changed.
    EXPECT_GT(drawn, s[0] * s[1] * minimumCoverage / 100);
  }
}

TEST(FillersAgainstReference, Flat) {
  expectSameAsReference([](RandomFaces& r, const Target& t, bool slow) {
    const ScreenPoint p0 = r.point(), p1 = r.point(), p2 = r.point();
    const int16_t z0 = r.z(), z1 = r.z(), z2 = r.z();
    const uint32_t colour = uint32_t(r.in(0, 0xFFFFFF));
    (slow ? fillFlatTriangle<Path::Reference> : fillFlatTriangle<Path::Fast>)(p0, p1, p2, z0, z1,
                                                                              z2, colour, t);
  });
}

TEST(FillersAgainstReference, Gouraud) {
  expectSameAsReference([](RandomFaces& r, const Target& t, bool slow) {
    const ScreenPoint p0 = r.point(), p1 = r.point(), p2 = r.point();
    ColourCorner c[3];
    // Values in braces are evaluated from left to right, so the three channels and the depth come
    // in a fixed order.
    for (ColourCorner& k : c) k = {r.channel(), r.channel(), r.channel(), r.z()};
    (slow ? fillGouraudTriangle<Path::Reference>
          : fillGouraudTriangle<Path::Fast>)(p0, p1, p2, c[0], c[1], c[2], t);
  });
}

// Random texels and heights, so that every lookup shows where it read.
struct RandomMaps {
  std::vector<uint32_t> env, texture;
  std::vector<uint8_t> bump;
  // Each map has 512 x 512 entries, one for every pair of coordinates from 0 to 511.
  RandomMaps() : env(512 * 512), texture(512 * 512), bump(512 * 512) {
    std::mt19937 rng(77);
    for (uint32_t& t : env) t = rng();
    for (uint32_t& t : texture) t = rng();
    for (uint8_t& h : bump) h = uint8_t(rng() % 64);  // tilts of up to 63 texels
  }
};

TEST(FillersAgainstReference, Bump) {
  // Built once and only read, so both paths look up the same texels and heights.
  const RandomMaps m;
  expectSameAsReference([&](RandomFaces& r, const Target& t, bool slow) {
    const ScreenPoint p0 = r.point(), p1 = r.point(), p2 = r.point();
    const CoordPair t0 = r.pair(), t1 = r.pair(), t2 = r.pair();
    const CoordPair e0 = r.pair(), e1 = r.pair(), e2 = r.pair();
    const int16_t z0 = r.z(), z1 = r.z(), z2 = r.z();
    (slow ? fillBumpTriangle<Path::Reference>
          : fillBumpTriangle<Path::Fast>)(p0, p1, p2, t0, t1, t2, e0, e1, e2, z0, z1, z2,
                                          m.env.data(), m.bump.data(), t);
  });
}

TEST(FillersAgainstReference, GouraudTextured) {
  const RandomMaps m;
  expectSameAsReference([&](RandomFaces& r, const Target& t, bool slow) {
    const ScreenPoint p0 = r.point(), p1 = r.point(), p2 = r.point();
    // The depths travel in the colour corners, so this filler takes no separate z values.
    ColourCorner c[3];
    for (ColourCorner& k : c) k = {r.channel(), r.channel(), r.channel(), r.z()};
    const CoordPair t0 = r.pair(), t1 = r.pair(), t2 = r.pair();
    (slow ? fillGouraudTexturedTriangle<Path::Reference>
          : fillGouraudTexturedTriangle<Path::Fast>)(p0, p1, p2, c[0], c[1], c[2], t0, t1, t2,
                                                     m.texture.data(), t);
  });
}

// Takes its random values in the same order as the Bump test, so with the shared seed it gets the
// same faces, pairs and depths; only the filler and its maps differ.
TEST(FillersAgainstReference, DoubleTextured) {
  const RandomMaps m;
  expectSameAsReference([&](RandomFaces& r, const Target& t, bool slow) {
    const ScreenPoint p0 = r.point(), p1 = r.point(), p2 = r.point();
    const CoordPair t0 = r.pair(), t1 = r.pair(), t2 = r.pair();
    const CoordPair e0 = r.pair(), e1 = r.pair(), e2 = r.pair();
    const int16_t z0 = r.z(), z1 = r.z(), z2 = r.z();
    (slow ? fillDoubleTexturedTriangle<Path::Reference>
          : fillDoubleTexturedTriangle<Path::Fast>)(p0, p1, p2, t0, t1, t2, e0, e1, e2, z0, z1, z2,
                                                    m.env.data(), m.texture.data(), t);
  });
}

TEST(FillersAgainstReference, BumpTextured) {
  const RandomMaps m;
  expectSameAsReference([&](RandomFaces& r, const Target& t, bool slow) {
    const ScreenPoint p0 = r.point(), p1 = r.point(), p2 = r.point();
    const CoordPair b0 = r.pair(), b1 = r.pair(), b2 = r.pair();
    const CoordPair e0 = r.pair(), e1 = r.pair(), e2 = r.pair();
    const int16_t z0 = r.z(), z1 = r.z(), z2 = r.z();
    // The third set of pairs is drawn after the depths but passed between the texture and the
    // environment map.
    const CoordPair c0 = r.pair(), c1 = r.pair(), c2 = r.pair();
    (slow ? fillBumpTexturedTriangle<Path::Reference>
          : fillBumpTexturedTriangle<Path::Fast>)(p0, p1, p2, b0, b1, b2, e0, e1, e2, z0, z1, z2,
                                                  m.texture.data(), c0, c1, c2, m.env.data(),
                                                  m.bump.data(), t);
  });
}

// The depth buffer is compared as 32-bit words, so float depths must match in every bit: 0.0 and
// -0.0 would count as different.
TEST(FillersAgainstReference, FlatFloatDepth) {
  expectSameAsReference(
      [](RandomFaces& r, const Target& t, bool slow) {
        const ScreenPoint p0 = r.point(), p1 = r.point(), p2 = r.point();
        const float z0 = r.floatZ(), z1 = r.floatZ(), z2 = r.floatZ();
        const uint32_t colour = uint32_t(r.in(0, 0xFFFFFF));
        (slow ? fillFlatTriangleFloatDepth<Path::Reference>
              : fillFlatTriangleFloatDepth<Path::Fast>)(p0, p1, p2, z0, z1, z2, colour, t);
      },
      kFloatDepthCleared);
}

TEST(FillersAgainstReference, Textured) {
  std::vector<uint32_t> map(512 * 512);
  std::mt19937 rng(99);
  for (uint32_t& texel : map) texel = rng();
  expectSameAsReference([&](RandomFaces& r, const Target& t, bool slow) {
    const ScreenPoint p0 = r.point(), p1 = r.point(), p2 = r.point();
    CoordPair c[3];
    for (CoordPair& k : c) k = makeCoordPair(r.coordinate(), r.coordinate());
    const int16_t z0 = r.z(), z1 = r.z(), z2 = r.z();
    (slow ? fillTexturedTriangle<Path::Reference>
          : fillTexturedTriangle<Path::Fast>)(p0, p1, p2, c[0], c[1], c[2], z0, z1, z2, map.data(),
                                              t);
  });
}

// The fast path carries the Gouraud, environment and texture values in one
// register, edges included; the reference carries them as scalars. Both
// modes' coordinates go through the textured filler: texture pairs anywhere
// in the map, environment pairs 0 to 510.
TEST(FillersAgainstReference, OneRegisterFillersOnEdgeSetUpFaces) {
  expectSameAsReference([](RandomFaces& r, const Target& t, bool slow) {
    const auto p = r.edgeFace();
    ColourCorner c[3];
    for (ColourCorner& k : c) k = {r.wideChannel(), r.wideChannel(), r.wideChannel(), r.wideZ()};
    (slow ? fillGouraudTriangle<Path::Reference>
          : fillGouraudTriangle<Path::Fast>)(p[0], p[1], p[2], c[0], c[1], c[2], t);
  });
  std::vector<uint32_t> map(512 * 512);
  std::mt19937 rng(5);
  for (uint32_t& texel : map) texel = rng();
  // Both rounds start from the same seed and take the same draws, so the second repeats the first
  // one's faces, with each coordinate of 511 lowered to 510.
  for (const int highest : {511, 510}) {
    SCOPED_TRACE(highest == 511 ? "texture" : "environment");
    expectSameAsReference([&](RandomFaces& r, const Target& t, bool slow) {
      const auto p = r.edgeFace();
      CoordPair k[3];
      for (CoordPair& pair : k) {
        pair = makeCoordPair(uint16_t(std::min<int>(r.edgeCoordinate(), highest)),
                             uint16_t(std::min<int>(r.edgeCoordinate(), highest)));
      }
      const int16_t z0 = r.wideZ(), z1 = r.wideZ(), z2 = r.wideZ();
      (slow ? fillTexturedTriangle<Path::Reference>
            : fillTexturedTriangle<Path::Fast>)(p[0], p[1], p[2], k[0], k[1], k[2], z0, z1, z2,
                                                map.data(), t);
    });
  }
}

// The wide path's rows of eight against the same rule, on views wide
// enough for them, with and without room past their ends.
TEST(FillersAgainstReference, WidePath) {
  // GTEST_SKIP returns from the test, so this has to stay ahead of every Path::Wide call.
  if (!wideLanesAvailable()) GTEST_SKIP() << "no 256-bit lanes on this processor";
  // In groups of eight, 40 divides into five and 16 into two, while 37 leaves five pixels over.
  const std::vector<Size> sizes = {{40, 12, 4}, {37, 9, 3}, {16, 12, 4}};
  // The bar is 80 percent here because the corner ranges don't grow with the view: ordinary
  // corners end at column 36, so in the 40-wide view columns 37 to 39 are reached only by faces
  // with a far corner.
  expectSameAsReference(
      [](RandomFaces& r, const Target& t, bool slow) {
        const ScreenPoint p0 = r.point(), p1 = r.point(), p2 = r.point();
        const int16_t z0 = r.z(), z1 = r.z(), z2 = r.z();
        const uint32_t colour = uint32_t(r.in(0, 0xFFFFFF));
        (slow ? fillFlatTriangle<Path::Reference>
              : fillFlatTriangle<Path::Wide>)(p0, p1, p2, z0, z1, z2, colour, t);
      },
      kFixedDepthClear, 80, sizes);
  expectSameAsReference(
      [](RandomFaces& r, const Target& t, bool slow) {
        const ScreenPoint p0 = r.point(), p1 = r.point(), p2 = r.point();
        ColourCorner c[3];
        for (ColourCorner& k : c) k = {r.channel(), r.channel(), r.channel(), r.z()};
        (slow ? fillGouraudTriangle<Path::Reference>
              : fillGouraudTriangle<Path::Wide>)(p0, p1, p2, c[0], c[1], c[2], t);
      },
      kFixedDepthClear, 80, sizes);
  // The edge set-up faces once more, now in rows of eight, with wide channels and depths.
  expectSameAsReference(
      [](RandomFaces& r, const Target& t, bool slow) {
        const auto p = r.edgeFace();
        ColourCorner c[3];
        for (ColourCorner& k : c)
          k = {r.wideChannel(), r.wideChannel(), r.wideChannel(), r.wideZ()};
        (slow ? fillGouraudTriangle<Path::Reference>
              : fillGouraudTriangle<Path::Wide>)(p[0], p[1], p[2], c[0], c[1], c[2], t);
      },
      kFixedDepthClear, 80, sizes);
  std::vector<uint32_t> map(512 * 512);
  std::mt19937 rng(9);
  for (uint32_t& texel : map) texel = rng();
  expectSameAsReference(
      [&](RandomFaces& r, const Target& t, bool slow) {
        const auto p = r.edgeFace();
        CoordPair k[3];
        for (CoordPair& pair : k) {
          pair = makeCoordPair(uint16_t(std::min<int>(r.edgeCoordinate(), 511)),
                               uint16_t(std::min<int>(r.edgeCoordinate(), 511)));
        }
        const int16_t z0 = r.wideZ(), z1 = r.wideZ(), z2 = r.wideZ();
        (slow ? fillTexturedTriangle<Path::Reference>
              : fillTexturedTriangle<Path::Wide>)(p[0], p[1], p[2], k[0], k[1], k[2], z0, z1, z2,
                                                  map.data(), t);
      },
      kFixedDepthClear, 80, sizes);
}

}  // namespace
}  // namespace orlesk::raster::filler_tests
