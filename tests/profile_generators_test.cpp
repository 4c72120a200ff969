// The three swept objects: their counts, layouts and the geometry of a sweep.
#include <gtest/gtest.h>

#include <cmath>

#include "profile/profile.h"

namespace orlesk {
namespace {

uint32_t pack(uint32_t x, uint32_t y) { return (y << 16) | x; }

struct Generator {
  const char* name;
  void (*build)(Scene&);
  uint16_t vertices, faces;
  uint32_t blockSize;  // 0: left as it was
};

const Generator kGenerators[] = {
    {"revolved", buildRevolvedObject, 1152, 2208, 0},
    {"tube", buildTubeObject, 1104, 2064, 552},
    {"tube and revolved", buildTubeAndRevolvedObject, 1128, 2160, 552},
};

std::unique_ptr<Scene> profileScene(uint16_t seed) {
  auto s = makeScene(640, 480);
  s->timestampCounter = {true, seed};
  initControlPoints(*s);
  redrawPanel(*s);
  return s;
}

TEST(Generators, CountsAndIndicesWhateverTheProfile) {
  for (const Generator& g : kGenerators)
    for (uint16_t seed : {3, 500, 65535}) {
      SCOPED_TRACE(testing::Message() << g.name << " seed " << seed);
      auto s = profileScene(seed);
      s->profileBlockSize = 7;
      s->profileParams = {{{10, 200, 0}, {77, 3, 0}}};
      g.build(*s);
      EXPECT_EQ(s->vertexCount, g.vertices);
      EXPECT_EQ(s->faceCount, g.faces);
      EXPECT_EQ(s->profileBlockSize, g.blockSize ? g.blockSize : 7u);
      for (std::size_t f = 0; f < s->faceCount; ++f) {
        const Face& face = s->Faces[f];
        ASSERT_LT(std::max({face.a, face.b, face.c}), g.vertices) << f;
      }
      // Prepared: fitted into the unit box.
      for (std::size_t v = 0; v < s->vertexCount; ++v)
        ASSERT_LE(std::fabs(s->Vertices[v].x), 1.001f) << v;
    }
}

TEST(Generators, FaceLayouts) {
  auto s = profileScene(9);
  auto face = [&](std::size_t f) {
    const Face& x = s->Faces[f];
    return std::array<int, 3>{x.a, x.b, x.c};
  };
  using F = std::array<int, 3>;
  buildRevolvedObject(*s);
  EXPECT_EQ(face(0), (F{0, 24, 1}));
  EXPECT_EQ(face(1), (F{1, 24, 25}));
  EXPECT_EQ(face(1058), (F{0, 1, 552}));  // the seam after 23 x 23 quads
  EXPECT_EQ(face(1103), (F{574, 23, 575}));
  EXPECT_EQ(face(1104), (F{576, 600, 577}));
  buildTubeObject(*s);
  EXPECT_EQ(face(0), (F{0, 24, 1}));
  EXPECT_EQ(face(1), (F{24, 25, 1}));
  EXPECT_EQ(face(1012), (F{0, 23, 24}));  // the ring seams after 22 bands
  EXPECT_EQ(face(1013), (F{24, 23, 47}));
  EXPECT_EQ(face(1056), (F{576, 600, 577}));
  EXPECT_EQ(face(2063), (F{1080, 1079, 1103}));  // 21 bands in block 1
  buildTubeAndRevolvedObject(*s);
  EXPECT_EQ(face(1055), (F{528, 527, 551}));
  EXPECT_EQ(face(1056), (F{552, 576, 553}));
  EXPECT_EQ(face(2159), (F{1126, 575, 1127}));
}

TEST(Generators, QuarterTurnAboutAnAxis) {
  const RotationMatrix m = buildAxisRotation({0, 0, 1}, 1.0f, 0.0f);
  const RotationMatrix expected = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  EXPECT_EQ(m, expected);
  // Any axis: the axis itself stays, and a step of sine s, cosine c keeps lengths.
  Vector u{1, 2, 2};
  normaliseVector(u);
  const RotationMatrix r = buildAxisRotation(u, 0.6f, 0.8f);
  Vector out;
  transformVectors(r, &u, &out, 1);
  EXPECT_NEAR(out.x, u.x, 1e-6f);
  EXPECT_NEAR(out.y, u.y, 1e-6f);
  EXPECT_NEAR(out.z, u.z, 1e-6f);
}

// A vertical axis: every copy keeps each point's height exactly and its
// distance from the axis.
TEST(Generators, RevolvedCopiesKeepHeightsAndRadii) {
  auto s = profileScene(21);
  s->axisPoints = {pack(10, 10), pack(10, 50)};
  buildRevolvedObject(*s);
  for (uint32_t seg = 0; seg < 2; ++seg)
    for (uint32_t j = 0; j < 24; j += 5) {
      const Vertex& first = s->Vertices[576 * seg + j];
      for (uint32_t k = 1; k < 24; ++k) {
        const Vertex& v = s->Vertices[576 * seg + 24 * k + j];
        ASSERT_EQ(v.y, first.y) << seg << " " << k << " " << j;
      }
    }
  // The centre of each block lies on the axis; radii about it agree.
  for (uint32_t seg = 0; seg < 2; ++seg) {
    const Vertex& c0 = s->Vertices[576 * seg + 24 * 0 + 10];
    const Vertex& c12 = s->Vertices[576 * seg + 24 * 12 + 10];  // half a turn on
    const float cx = (c0.x + c12.x) / 2, cz = (c0.z + c12.z) / 2;
    const float r0 = std::hypot(c0.x - cx, c0.z - cz);
    for (uint32_t k = 1; k < 24; ++k) {
      const Vertex& v = s->Vertices[576 * seg + 24 * k + 10];
      EXPECT_NEAR(std::hypot(v.x - cx, v.z - cz), r0, 1e-4f) << k;
    }
  }
}

// With A = B the axis vector is zero: revolved copy k is the profile scaled
// by sin(k alpha), so copy 0 collapses to one point and copies 6 and 18 are
// mirror images through it; every tube ring collapses onto its midpoint.
TEST(Generators, CoincidentAxisPointsCollapse) {
  auto s = profileScene(33);
  s->axisPoints = {pack(40, 40), pack(40, 40)};
  buildRevolvedObject(*s);
  for (uint32_t seg = 0; seg < 2; ++seg) {
    const Vertex& origin = s->Vertices[576 * seg];
    for (uint32_t j = 1; j < 24; ++j) {
      const Vertex& v = s->Vertices[576 * seg + j];
      ASSERT_TRUE(v.x == origin.x && v.y == origin.y && v.z == origin.z) << j;
    }
    for (uint32_t j = 0; j < 24; ++j) {
      const Vertex& a = s->Vertices[576 * seg + 24 * 6 + j];
      const Vertex& b = s->Vertices[576 * seg + 24 * 18 + j];
      EXPECT_NEAR(a.x - origin.x, origin.x - b.x, 1e-5f);
      EXPECT_NEAR(a.y - origin.y, origin.y - b.y, 1e-5f);
    }
  }
  // The ring offset then lies along the chord it turns about: the ring's
  // points agree up to rounding.
  for (auto build : {buildTubeObject, buildTubeAndRevolvedObject}) {
    build(*s);
    for (uint32_t ring = 0; ring < 23; ++ring) {
      const Vertex& p = s->Vertices[24 * ring];
      for (uint32_t m = 1; m < 24; ++m) {
        const Vertex& v = s->Vertices[24 * ring + m];
        ASSERT_NEAR(v.x, p.x, 1e-5f) << ring << " " << m;
        ASSERT_NEAR(v.y, p.y, 1e-5f) << ring << " " << m;
        ASSERT_NEAR(v.z, p.z, 1e-5f) << ring << " " << m;
      }
    }
  }
}

// A tube ring is a circle about the chord's midpoint: its points lie at one
// distance from their mean.
TEST(Generators, TubeRingsAreCircles) {
  auto s = profileScene(47);
  s->axisPoints = {pack(10, 10), pack(40, 50)};
  buildTubeObject(*s);
  for (uint32_t ring : {0u, 11u, 22u, 24u + 5u, 24u + 21u}) {
    Vector mean{0, 0, 0};
    for (uint32_t m = 0; m < 24; ++m) {
      const Vertex& v = s->Vertices[24 * ring + m];
      mean = {mean.x + v.x / 24, mean.y + v.y / 24, mean.z + v.z / 24};
    }
    const auto dist = [&](const Vertex& v) {
      return std::sqrt((v.x - mean.x) * (v.x - mean.x) + (v.y - mean.y) * (v.y - mean.y) +
                       (v.z - mean.z) * (v.z - mean.z));
    };
    const float r = dist(s->Vertices[24 * ring]);
    EXPECT_GT(r, 0.0f);
    for (uint32_t m = 1; m < 24; ++m) EXPECT_NEAR(dist(s->Vertices[24 * ring + m]), r, 1e-4f);
  }
}

// Turning set 1 in the tube object moves only the second block as built.
TEST(Generators, EachSetTurnsOnlyItsOwnBlock) {
  auto a = profileScene(58);
  auto b = profileScene(58);
  b->profileParams[1] = {90, 0, 0};
  buildTubeObject(*a);
  buildTubeObject(*b);
  // The fit moves everything, so compare shapes: distances within block 0.
  auto d = [](const Scene& s, int i, int j) {
    const Vertex &p = s.Vertices[i], &q = s.Vertices[j];
    return std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
  };
  const float scale = d(*b, 0, 300) / d(*a, 0, 300);
  for (int i : {1, 100, 551}) EXPECT_NEAR(d(*b, 0, i), scale * d(*a, 0, i), 1e-4f);
  EXPECT_GT(std::fabs(d(*b, 0, 1000) - scale * d(*a, 0, 1000)), 1e-3f);
}

}  // namespace
}  // namespace orlesk
