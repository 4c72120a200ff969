// The test for hidden faces on fixed-seed random faces over random depths:
// its fast builds agree with the cell-by-cell one, and a face it calls
// hidden leaves frame and depth as they were under every filler it serves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "raster/depth_walk.h"
#include "raster_support.h"

namespace orlesk::raster::filler_tests {
namespace {

struct Face {
  std::array<ScreenPoint, 3> p;
  std::array<int16_t, 3> z;
};

class RandomScenes {
 public:
  explicit RandomScenes(uint32_t seed) : rng_(seed) {}

  int in(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // A wall of depths a little nearer than `level`, with a few holes of
  // cleared cells, and now and then a band of rows.
  Target scene(TestTarget& t) {
    level_ = in(-30, 30);
    for (uint32_t& cell : t.depth) {
      cell = in(0, 19) == 0 ? kFixedDepthClear : uint32_t(toFixed(level_ - in(0, 3)) + in(0, 255));
    }
    std::fill(t.frame.begin(), t.frame.end(), kBackground);
    Target target = t.target();
    if (in(0, 2) == 0) {
      target.bandTop = in(0, t.viewHeight - 1);
      target.bandBottom = in(0, 1) == 0 ? INT32_MAX : target.bandTop + in(1, 8);
    }
    return target;
  }

  // Mostly small faces in and around the view, straddling the wall's
  // depth; now and then a corner or a depth at the ends of the 16-bit
  // range, where the fillers' differences wrap.
  Face face(const TestTarget& t) {
    const int x = in(-4, t.width + 4), y = in(-4, t.viewHeight + 4);
    const auto near = [&] { return pt(x + in(-12, 12), y + in(-12, 12)); };
    Face f{{pt(x, y), near(), near()}, {}};
    if (in(0, 9) == 0) f.p[in(0, 2)] = pt(in(-32768, 32767), in(-32768, 32767));
    for (int16_t& z : f.z) z = int16_t(in(0, 19) == 0 ? in(-32768, 32767) : level_ + in(-4, 10));
    return f;
  }

 private:
  std::mt19937 rng_;
  int level_ = 0;
};

using HiddenTest = bool (*)(ScreenPoint, ScreenPoint, ScreenPoint, int16_t, int16_t, int16_t,
                            const Target&, Ties);

bool hidden(HiddenTest test, const Face& f, const Target& t, Ties ties = Ties::Lose) {
  return test(f.p[0], f.p[1], f.p[2], f.z[0], f.z[1], f.z[2], t, ties);
}

const std::vector<std::array<int, 3>> kSizes = {{16, 12, 4}, {40, 30, 4}, {7, 6, 2}, {37, 20, 3}};

TEST(HiddenBehindDepth, FastBuildsAgreeWithTheCellByCellTest) {
  std::vector<HiddenTest> fast = {hiddenBehindDepth<Path::Fast>};
  if (wideLanesAvailable()) fast.push_back(hiddenBehindDepth<Path::Wide>);
  for (const auto& s : kSizes) {
    SCOPED_TRACE(::testing::Message() << s[0] << " x " << s[1]);
    TestTarget t(s[0], s[1], s[2]);
    RandomScenes r(5);
    int found[2] = {0, 0};
    for (int i = 0; i < 4000; ++i) {
      const Target target = r.scene(t);
      const Face f = r.face(t);
      for (Ties ties : {Ties::Lose, Ties::MayWin}) {
        const bool expected = hidden(hiddenBehindDepth<Path::Reference>, f, target, ties);
        if (ties == Ties::Lose) ++found[expected];
        for (HiddenTest test : fast)
          ASSERT_EQ(hidden(test, f, target, ties), expected) << "face " << i;
      }
    }
    EXPECT_GT(found[0], 400);
    EXPECT_GT(found[1], 400);
  }
}

// Each filler the test serves, on one face of random attributes.
using Fill = std::function<void(const Face&, const Target&, Path)>;

std::vector<std::pair<const char*, Fill>> servedFillers() {
  static const std::vector<uint32_t> map = indexMap();
  static const std::vector<uint8_t> bump(512 * 512, 40);
  const Map m = map.data();
  const ColourCorner c0{10, 200, 30, 0}, c1{255, 0, 128, 0}, c2{0, 90, 255, 0};
  const auto lit = [](ColourCorner c, int16_t z) { return ColourCorner{c.b, c.g, c.r, z}; };
  const CoordPair t0 = makeCoordPair(3, 500), t1 = makeCoordPair(511, 0),
                  t2 = makeCoordPair(200, 9);
  return {
      {"flat",
       [](const Face& f, const Target& t, Path p) {
         (p == Path::Reference ? fillFlatTriangle<Path::Reference>
          : p == Path::Wide    ? fillFlatTriangle<Path::Wide>
                            : fillFlatTriangle<Path::Fast>)(f.p[0], f.p[1], f.p[2], f.z[0], f.z[1],
                                                            f.z[2], 0x123456, t);
       }},
      {"Gouraud",
       [=](const Face& f, const Target& t, Path p) {
         (p == Path::Reference ? fillGouraudTriangle<Path::Reference>
          : p == Path::Wide    ? fillGouraudTriangle<Path::Wide>
                               : fillGouraudTriangle<Path::Fast>)(f.p[0], f.p[1], f.p[2],
                                                               lit(c0, f.z[0]), lit(c1, f.z[1]),
                                                               lit(c2, f.z[2]), t);
       }},
      {"textured",
       [=](const Face& f, const Target& t, Path p) {
         (p == Path::Reference ? fillTexturedTriangle<Path::Reference>
          : p == Path::Wide    ? fillTexturedTriangle<Path::Wide>
                            : fillTexturedTriangle<Path::Fast>)(f.p[0], f.p[1], f.p[2], t0, t1, t2,
                                                                f.z[0], f.z[1], f.z[2], m, t);
       }},
      {"bump",
       [=](const Face& f, const Target& t, Path p) {
         (p == Path::Reference ? fillBumpTriangle<Path::Reference>
                               : fillBumpTriangle<Path::Fast>)(f.p[0], f.p[1], f.p[2], t0, t1, t2,
                                                               t2, t0, t1, f.z[0], f.z[1], f.z[2],
                                                               m, bump.data(), t);
       }},
      {"Gouraud and texture",
       [=](const Face& f, const Target& t, Path p) {
         (p == Path::Reference
              ? fillGouraudTexturedTriangle<Path::Reference>
              : fillGouraudTexturedTriangle<Path::Fast>)(f.p[0], f.p[1], f.p[2], lit(c0, f.z[0]),
                                                         lit(c1, f.z[1]), lit(c2, f.z[2]), t0, t1,
                                                         t2, m, t);
       }},
      {"double textured",
       [=](const Face& f, const Target& t, Path p) {
         (p == Path::Reference ? fillDoubleTexturedTriangle<Path::Reference>
                               : fillDoubleTexturedTriangle<Path::Fast>)(f.p[0], f.p[1], f.p[2], t0,
                                                                         t1, t2, t2, t1, t0, f.z[0],
                                                                         f.z[1], f.z[2], m, m, t);
       }},
  };
}

// The paths this processor runs.
std::vector<Path> paths() {
  if (wideLanesAvailable()) return {Path::Reference, Path::Fast, Path::Wide};
  return {Path::Reference, Path::Fast};
}

// body(fill, target, scenes) for each served filler at each size.
template <class Body>
void eachServedFiller(uint32_t seed, Body&& body) {
  for (const auto& [name, fill] : servedFillers()) {
    SCOPED_TRACE(name);
    for (const auto& s : kSizes) {
      SCOPED_TRACE(::testing::Message() << s[0] << " x " << s[1]);
      TestTarget t(s[0], s[1], s[2]);
      RandomScenes r(seed);
      body(fill, t, r);
    }
  }
}

TEST(HiddenBehindDepth, AHiddenFaceDrawsNothing) {
  eachServedFiller(11, [](const Fill& fill, TestTarget& t, RandomScenes& r) {
    int hiddenFaces = 0;
    for (int i = 0; i < 1500; ++i) {
      const Target target = r.scene(t);
      const Face f = r.face(t);
      if (!hidden(hiddenBehindDepth<Path::Reference>, f, target)) continue;
      ++hiddenFaces;
      const std::vector<uint32_t> frame = t.frame, depth = t.depth;
      for (const Path p : paths()) {
        fill(f, target, p);
        ASSERT_EQ(t.frame, frame) << "face " << i;
        ASSERT_EQ(t.depth, depth) << "face " << i;
      }
    }
    EXPECT_GT(hiddenFaces, 150);
  });
}

// The walk of depths meets the cells each served filler tests, with the
// depth it tests there: writing each depth that passes gives the filler's
// depth buffer, over walls of ties and holes, at the ends of the 16-bit
// range and in bands. The four-lane look for ties and for cells the face
// would draw finds what it finds.
TEST(ForEachDepth, GivesEachServedFillersDepths) {
  eachServedFiller(23, [](const Fill& fill, TestTarget& t, RandomScenes& r) {
    int changed = 0, ties = 0;
    for (int i = 0; i < 1500; ++i) {
      const Target target = r.scene(t);
      const Face f = r.face(t);
      const auto walk = [&](const Target& on, auto&& visit) {
        forEachDepth(f.p[0], f.p[1], f.p[2], f.z[0], f.z[1], f.z[2], on, visit);
      };
      if (i % 2 == 0) {
        // A twin drawn in part: cells holding the face's own depths.
        walk(target, [&](int, int, int32_t z, uint32_t& cell) {
          if (r.in(0, 3) == 0) cell = uint32_t(z);
        });
      }
      const std::vector<uint32_t> frame = t.frame, depth = t.depth;
      std::vector<uint32_t> walked = depth;
      Target walkedTarget = target;
      walkedTarget.depth = walked.data();
      bool tied = false;
      walk(walkedTarget, [&](int, int, int32_t z, uint32_t& cell) {
        tied |= z == int32_t(cell);
        if (nearer(z, cell)) cell = uint32_t(z);
      });
      changed += walked != depth;
      ties += tied;
      const DepthsMet met = meetDepths(f.p[0], f.p[1], f.p[2], f.z[0], f.z[1], f.z[2], target);
      ASSERT_EQ(met.ties, tied) << "face " << i;
      ASSERT_EQ(met.draws, walked != depth) << "face " << i;
      for (const Path p : paths()) {
        t.frame = frame;
        t.depth = depth;
        fill(f, target, p);
        ASSERT_EQ(t.depth, walked) << "face " << i;
      }
    }
    EXPECT_GT(changed, 200);
    EXPECT_GT(ties, 200);
  });
}

// The bound is the nearest corner's own depth: a wall at it hides the face,
// a wall a unit of 1/256 farther does not. Corners so far apart that the
// fillers' differences wrap are never called hidden, even behind the
// nearest depth there is.
TEST(HiddenBehindDepth, BoundIsTheNearestCornerUnlessDifferencesWrap) {
  const Face face{{pt(2, 2), pt(12, 2), pt(5, 10)}, {5, 9, 7}};
  struct Case {
    Face face;
    int32_t wall;
    Ties ties;
    bool hidden;
  };
  // Where ties may be the face's, a wall at its nearest depth no longer
  // hides it; 1/256 nearer does.
  const Case cases[] = {
      {face, toFixed(5), Ties::Lose, true},
      {face, toFixed(5) + 1, Ties::Lose, false},
      {face, toFixed(5), Ties::MayWin, false},
      {face, toFixed(5) - 1, Ties::MayWin, true},
      {face, INT32_MIN, Ties::Lose, true},
      {{face.p, {-32768, 0, 32767}}, INT32_MIN, Ties::Lose, false},
      {{{pt(-32768, 2), pt(12, 2), pt(32767, 10)}, face.z}, INT32_MIN, Ties::Lose, false},
  };
  for (const Case& c : cases) {
    TestTarget t;
    std::fill(t.depth.begin(), t.depth.end(), uint32_t(c.wall));
    std::vector<HiddenTest> tests = {hiddenBehindDepth<Path::Reference>,
                                     hiddenBehindDepth<Path::Fast>};
    if (wideLanesAvailable()) tests.push_back(hiddenBehindDepth<Path::Wide>);
    for (HiddenTest test : tests)
      EXPECT_EQ(hidden(test, c.face, t.target(), c.ties), c.hidden) << c.wall;
    fillFlatTriangle<Path::Reference>(c.face.p[0], c.face.p[1], c.face.p[2], c.face.z[0],
                                      c.face.z[1], c.face.z[2], 0x123456, t.target());
    if (c.hidden) {
      EXPECT_EQ(t.coverage(), TestTarget().coverage()) << c.wall;
    }
  }
  TestTarget t;
  std::fill(t.depth.begin(), t.depth.end(), uint32_t(toFixed(5) + 1));
  fillFlatTriangle(face.p[0], face.p[1], face.p[2], face.z[0], face.z[1], face.z[2], 0x123456,
                   t.target());
  EXPECT_EQ(t.pixel(2, 2), 0xFF123456u) << "the nearest corner's pixel shows";
}

}  // namespace
}  // namespace orlesk::raster::filler_tests
