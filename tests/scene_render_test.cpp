#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <vector>

#include "raster/fillers.h"
#include "raster/mean_cells.h"
#include "scene/render.h"
#include "scene/transform.h"

namespace orlesk {
namespace {

// The trail pass written out per byte, the obvious way, to hold the fast one to.
void trailPassReference(Scene& s) {
  const std::size_t w = s.screenWidth;
  auto* p = reinterpret_cast<uint8_t*>(s.FrameBuffer.data());
  std::memset(p, 0, w * 4);
  // Whole groups of four pixels, starting at row 1. With viewHeight 380 they cover 376 rows, so
  // last is the start of row 377, which is cleared at the end; rows 378 and 379 are not written.
  const std::size_t groups = (w * (s.viewHeight - 4u)) / 4;
  const std::size_t first = w, last = w + 4 * groups;
  // Works in place and in ascending order: the neighbours at px - w and px - 4 already hold this
  // pass's result, those at px + 4 and px + w still the previous one. A separate output buffer
  // would give other values.
  for (std::size_t px = first; px < last; ++px)
    for (int b = 0; b < 4; ++b) {
      auto at = [&](std::size_t q) { return unsigned(p[q * 4 + b]); };
      auto avg = [](unsigned a, unsigned c) { return (a + c + 1) / 2; };
      // Each average rounds up, so the nesting matters: neighbours 1, 0, 0, 0 give 1, where the
      // sum divided by 4 would give 0. The decrement below lets the trail die out and stops at 0
      // instead of wrapping to 255.
      const unsigned v = avg(avg(at(px + w), at(px - w)), avg(at(px - 4), at(px + 4)));
      p[px * 4 + b] = uint8_t(v == 0 ? 0 : v - 1);
    }
  std::memset(p + last * 4, 0, w * 4);
}

TEST(Trail, FastPassEqualsThePerByteRule) {
  for (int width : {640, 642}) {  // a width that is not a multiple of 4 runs across rows
    auto a = makeScene(uint16_t(width), 480);
    std::mt19937 rng(5);
    for (auto& px : a->FrameBuffer) px = rng();
    auto b = makeScene(uint16_t(width), 480);
    b->FrameBuffer = a->FrameBuffer;
    for (int pass = 0; pass < 3; ++pass) {
      trailPass(*a, 1);
      trailPassReference(*b);
    }
    EXPECT_EQ(a->FrameBuffer, b->FrameBuffer) << width;
  }
}

TEST(Trail, BottomRowsOfTheViewStayAndTheRowAboveIsCleared) {
  auto s = makeScene(640, 480);
  std::fill(s->FrameBuffer.begin(), s->FrameBuffer.end(), 0x80808080u);
  trailPass(*s, 1);
  const auto row = [&](int y) { return s->FrameBuffer[std::size_t(y) * 640 + 7]; };
  EXPECT_EQ(row(0), 0u);
  EXPECT_EQ(row(380 - 3), 0u);
  EXPECT_EQ(row(380 - 2), 0x80808080u);
  EXPECT_EQ(row(380 - 1), 0x80808080u);
  EXPECT_LT(row(200) & 0xFF, 0x80u);  // faded
}

TEST(Rounding, Round16AndMapIndex) {
  EXPECT_EQ(round16(2.5f), 2);
  EXPECT_EQ(round16(3.5f), 4);
  EXPECT_EQ(round16(-2.5f), -2);
  EXPECT_EQ(round16(32767.4f), 32767);
  // A tie that goes to the even 32768, which is past the range. Values out of range and NaN share
  // the result INT16_MIN.
  EXPECT_EQ(round16(32767.5f), INT16_MIN);
  EXPECT_EQ(round16(-40000.0f), INT16_MIN);
  EXPECT_EQ(round16(std::nanf("")), INT16_MIN);
  EXPECT_EQ(mapIndex(1.0f), 510);
  EXPECT_EQ(mapIndex(-1.0f), 0);
  EXPECT_EQ(mapIndex(0.0f), 255);
  EXPECT_EQ(mapIndex(std::nanf("")), 0);
}

// The frame's corner tables, four vertices at a time and the rest one by
// one, hold what the one-vertex rules give for each projected vertex and
// rotated normal: ties, the edges of 16 bits and of the map, infinities
// and NaN, in every position of a group of four.
TEST(Rounding, CornerTablesFollowTheOneVertexRules) {
  auto s = makeScene(640, 480);
  // About the centre (320, 240, 1000); the view turns by nothing and
  // scales by 1, so each value lands as it is plus the centre.
  const float positions[] = {0.0f,    -0.0f,    0.5f,     1.5f,      -2.5f,     100.5f,
                             -320.5f, 32447.4f, 32447.5f, -33088.4f, -33088.5f, 1e9f,
                             -1e9f,   3e38f,    -3e38f,   2.75f,     31767.4f,  31767.6f};
  const float normals[] = {0.0f, -0.0f, 1.0f,    -1.0f, 0.5f,   1.01f, 3.0f, -3.0f,
                           4.0f, -4.0f, -1.004f, 1e30f, -1e30f, 0.3f,  -0.7f};
  constexpr std::size_t kPositions = std::size(positions), kNormals = std::size(normals);
  s->vertexCount = 1003;
  for (std::size_t i = 0; i < s->vertexCount; ++i) {
    s->Vertices[i] = {positions[i % kPositions], positions[(i * 7 + 3) % kPositions],
                      positions[(i * 11 + 5) % kPositions]};
    s->VertexNormals[i] = {normals[i % kNormals], normals[(i * 5 + 1) % kNormals],
                           normals[(i * 3 + 2) % kNormals]};
    // A few not finite: the product with the turn's zeros makes the other
    // components NaN as well.
    const float odd[] = {INFINITY, -INFINITY, NAN};
    if (i % 37 == 5) s->Vertices[i].x = odd[i % 3];
    if (i % 41 == 6) s->VertexNormals[i].y = odd[i % 3];
  }
  for (std::size_t k = 0; k < kMapTexels; ++k) s->LightMap[k] = uint32_t(k * 2654435761u);
  s->zoom = 1.0f;
  s->RenderMode = 2;  // Gouraud shading reads every table
  renderFrame(*s);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < s->vertexCount; ++i) {
    const Vector& v = s->TransformedVertices[i];
    const Vector& n = s->RotatedNormals[i];
    const int column = mapIndex(n.x), row = mapIndex(n.y);
    differ += s->ScreenPoints[i] != raster::makeScreenPoint(round16(v.x), round16(v.y));
    differ += s->ScreenDepths[i] != round16(v.z);
    differ += s->NormalColumns[i] != column || s->NormalRows[i] != row;
    differ += s->VertexLights[i] != s->LightMap[std::size_t(row) * kMapSize + column];
  }
  EXPECT_EQ(differ, 0u);
  // The centre is added: the tie at 0.5 lands on 320.5 and rounds to even.
  EXPECT_EQ(raster::pointX(s->ScreenPoints[2]), 320);

  // Turned and scaled, four vertices at a time and the last three alone,
  // each value as the one-vector turn rounds it.
  s->rotationAngle = {37, 201, 90};
  s->zoom = 0.73f;
  renderFrame(*s);
  const RotationMatrix turn =
      rotationFromAngles(s->rotationAngle[1], s->rotationAngle[0], s->rotationAngle[2]);
  RotationMatrix scaled = turn;
  scaleMatrix(scaled, s->zoom);
  std::vector<Vector> moved(s->vertexCount), turned(s->vertexCount);
  transformVectors(scaled, s->Vertices.data(), moved.data(), s->vertexCount);
  transformVectors(turn, s->VertexNormals.data(), turned.data(), s->vertexCount);
  const auto same = [](const Vector& a, const Vector& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  differ = 0;
  for (std::size_t i = 0; i < s->vertexCount; ++i) {
    const Vector& p = moved[i];
    const Vector centred{p.x + float(s->screenCentreX), p.y + float(s->screenCentreY),
                         p.z + float(Scene::depthOffset)};
    differ += !same(s->TransformedVertices[i], centred) || !same(s->RotatedNormals[i], turned[i]);
  }
  EXPECT_EQ(differ, 0u);
}

// Mode 10 hands its filler the projected depth unrounded: both faces round
// to 6000, nearer than the fill value 6000.1, but only the one whose depth
// lies below it is drawn, and its cells hold that depth as a float.
TEST(FloatDepthMode, TakesTheUnroundedDepth) {
  struct Case {
    float z;  // 100 * z + 1000 is the projected depth
    bool drawn;
  };
  // The projected depths are about 5999.7 and 6000.3, one on either side of 6000.1.
  const Case cases[] = {{49.997f, true}, {50.003f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    auto s = makeScene(640, 480);
    s->RenderMode = 10;
    s->zoom = 100.0f;
    s->vertexCount = 3;
    s->faceCount = 1;
    s->Vertices[0] = {0.0f, 0.0f, c.z};
    s->Vertices[1] = {0.5f, 0.0f, c.z};
    s->Vertices[2] = {0.0f, 0.5f, c.z};
    s->Faces[0] = {0, 1, 2};
    renderFrame(*s);
    ASSERT_EQ(round16(s->TransformedVertices[0].z), 6000);
    // Pixel (330, 250) lies inside the projected triangle (320, 240), (370, 240), (320, 290), away
    // from its edges.
    const std::size_t inside = std::size_t(250) * 640 + 330;
    EXPECT_EQ(s->FrameBuffer[inside] != 0, c.drawn);
    EXPECT_EQ(s->DepthBuffer[inside],
              c.drawn ? std::bit_cast<uint32_t>(s->TransformedVertices[0].z) : kFloatDepthClear);
  }
}

// The map index rule written at extended precision, as it stands.
int mapIndexExtended(long double n) {
  const long double r = std::nearbyint(n * 255 + 255);
  // Negated so that NaN, which fails the comparison, returns 0 as well; it must not reach the
  // conversion to int, which is undefined for it.
  if (!(r >= 0)) return 0;
  if (r > 511) return 511;
  return int(r);
}

TEST(Rounding, MapIndexEqualsTheExtendedRuleOverTheFloats) {
  std::size_t differ = 0;
  // The counter has 64 bits because a 32-bit one would wrap before passing the bound and never
  // end. A step of 251 samples about 17 million patterns, across both signs and all exponents,
  // NaNs included.
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 251) {
    float n;
    const uint32_t b = uint32_t(bits);
    std::memcpy(&n, &b, 4);
    differ += mapIndex(n) != mapIndexExtended(n);
  }
  for (float n : {INFINITY, -INFINITY, 1e30f, -1e30f, 1.0043f, -1.002f, 1.00393f, 1.00197f})
    differ += mapIndex(n) != mapIndexExtended(n);
  // Every float next to a rounding tie of the map.
  for (int k = -2; k <= 513; ++k) {
    // Solves n * 255 + 255 = k + 0.5 for n: k = 510 gives 255.5 / 255, about 1.00196. Starting at
    // -2 and ending at 513 takes in ties beyond both clamps.
    float n = float((long double)(k + 0.5L - 255) / 255);
    for (int step = 0; step < 8; ++step) {
      differ += mapIndex(n) != mapIndexExtended(n);
      n = std::nextafter(n, 2.0f * std::fabs(n) + 1);
    }
  }
  EXPECT_EQ(differ, 0u);
}

TEST(Rounding, Round16EqualsNearestWithTiesToEvenOverTheFloats) {
  std::size_t differ = 0;
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 127) {
    float v;
    const uint32_t b = uint32_t(bits);
    std::memcpy(&v, &b, 4);
    const float r = std::nearbyint(v);
    // The range is tested after rounding: 32767.49 becomes 32767 and is kept, 32767.5 becomes
    // 32768 and is not. NaN fails both comparisons, so it is never cast.
    const int16_t expected = r >= -32768.0f && r <= 32767.0f ? int16_t(r) : INT16_MIN;
    differ += round16(v) != expected;
  }
  for (float v : {-32768.5f, -32768.49f, 32767.5f, 32767.49f, INFINITY, -INFINITY, 3e9f, -3e9f}) {
    const float r = std::nearbyint(v);
    differ += round16(v) != (r >= -32768.0f && r <= 32767.0f ? int16_t(r) : INT16_MIN);
  }
  EXPECT_EQ(differ, 0u);
}

TEST(Rounding, MeanMapIndexEqualsTheExtendedRule) {
  using Ext = long double;
  const auto extended = [](float a, float b, float c) {
    return mapIndexExtended(((Ext(a) + b) + c) / 3);
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), wide(-6.0f, 6.0f);
  std::uniform_int_distribution<int> tie(-2, 512);
  std::size_t differ = 0;
  // Both means at once, x from the first three values and y from the others.
  const auto pairDiffers = [&](float a, float b, float c, float d, float e, float f) {
    const MapIndexPair mean = meanMapIndexes({a, d, 0}, {b, e, 0}, {c, f, 0});
    return (mean.x != extended(a, b, c)) + (mean.y != extended(d, e, f));
  };
  for (int i = 0; i < 1000000; ++i) {
    const float a = unit(rng), b = unit(rng), c = unit(rng);
    differ += meanMapIndex(a, b, c) != extended(a, b, c);
    const float d = wide(rng), e = wide(rng), f = wide(rng);
    differ += meanMapIndex(d, e, f) != extended(d, e, f);
    differ += pairDiffers(a, b, c, d, e, f) + pairDiffers(d, e, f, a, b, c);
    // A third corner that puts the mean at a rounding tie, and its
    // neighbours a few units in the last place away.
    const Ext m = (tie(rng) + 0.5L - 255) / 255;
    float g = float(3 * m - a - b);
    for (int s = 0; s < 4; ++s, g = std::nextafter(g, 8.0f)) {
      differ += meanMapIndex(a, b, g) != extended(a, b, g);
      differ += pairDiffers(a, b, g, a, b, c) + pairDiffers(d, e, f, a, b, g);
    }
  }
  const float odd[] = {0.0f, -0.0f, 1e-40f, 4.0f, 4.5f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN};
  for (float a : odd)
    for (float b : odd)
      for (float c : odd) {
        differ += meanMapIndex(a, b, c) != extended(a, b, c);
        differ +=
            pairDiffers(a, b, c, 0.25f, -0.5f, 0.125f) + pairDiffers(0.3f, 0.1f, -0.2f, a, b, c);
      }
  EXPECT_EQ(differ, 0u);
}

// The wide build's cells of two faces at a time: each the cell of
// meanMapIndexes, or left to it where the doubles cannot settle it.
TEST(Rounding, MeanCellsTwoFacesAtATimeAreTheOneFaceCells) {
  if (!raster::wideLanesAvailable()) GTEST_SKIP() << "no 256-bit lanes here";
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), wide(-6.0f, 6.0f);
  const float odd[] = {0.0f, -0.0f, 1e-40f, 4.0f, 4.5f, 1e30f, INFINITY, -INFINITY, NAN};
  std::vector<Vector> normals(4096);
  for (std::size_t i = 0; i < normals.size(); ++i) {
    const auto pick = [&] {
      const int kind = int(rng() % 16);
      return kind < 12 ? unit(rng) : kind < 15 ? wide(rng) : odd[rng() % std::size(odd)];
    };
    normals[i] = {pick(), pick(), pick()};
  }
  // Corners whose mean x sits on a rounding tie.
  for (std::size_t i = 0; i + 2 < 64; i += 3) {
    normals[i] = {0.25f, 0.5f, 0.0f};
    normals[i + 1] = {-0.25f, 0.125f, 0.0f};
    normals[i + 2] = {float((3 * 0.5 + 3 * (100 - 255)) / 255.0), 0.5f, 0.0f};
  }
  std::uniform_int_distribution<int> corner(0, int(normals.size()) - 1);
  constexpr std::size_t kFaces = 20001;  // odd: the last face goes alone
  std::vector<uint16_t> corners(3 * kFaces);
  for (std::size_t i = 0; i < corners.size(); ++i)
    corners[i] = i < 63 ? uint16_t(i) : uint16_t(corner(rng));
  std::vector<uint32_t> cells(kFaces);
  raster::meanNormalCells<raster::Path::Wide>(&normals[0].x, corners.data(), kFaces, cells.data());
  std::size_t differ = 0, settled = 0;
  for (std::size_t f = 0; f < kFaces; ++f) {
    const MapIndexPair mean = meanMapIndexes(normals[corners[3 * f]], normals[corners[3 * f + 1]],
                                             normals[corners[3 * f + 2]]);
    if (cells[f] == raster::kUnsettledCell) continue;
    ++settled;
    differ += cells[f] != uint32_t(mean.x * kMapSize + mean.y);
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(settled, kFaces / 4);  // the check is not empty
}

class PointMode : public ::testing::Test {
 protected:
  std::unique_ptr<Scene> s = makeScene(640, 480);
  void SetUp() override {
    s->RenderMode = 0;
    s->zoom = 100.0f;
  }
  std::size_t lit() const {
    return std::size_t(std::count(s->FrameBuffer.begin(), s->FrameBuffer.end(), 0xFFFFFFFFu));
  }
};

TEST_F(PointMode, PlotsEachCornerAtItsRoundedPosition) {
  // screen = zoom * v + (320, 240, 1000) at angle 0.
  s->vertexCount = 3;
  s->faceCount = 1;
  s->Vertices[0] = {0.0f, 0.0f, 0.0f};
  s->Vertices[1] = {0.5f, -0.25f, 0.0f};
  s->Vertices[2] = {-1.0f, 1.0f, 0.3f};
  s->Faces[0] = {0, 1, 2};
  s->FrameBuffer[5] = 0x12345678;  // cleared by the frame
  renderFrame(*s);
  EXPECT_EQ(s->FrameBuffer[240 * 640 + 320], 0xFFFFFFFFu);
  EXPECT_EQ(s->FrameBuffer[215 * 640 + 370], 0xFFFFFFFFu);
  EXPECT_EQ(s->FrameBuffer[340 * 640 + 220], 0xFFFFFFFFu);
  EXPECT_EQ(lit(), 3u);
  EXPECT_EQ(s->FrameBuffer[5], 0u);
  EXPECT_EQ(s->TransformedVertices[2].z, 1030.0f);
  EXPECT_EQ(s->DepthBuffer[0], kFixedDepthClear);
  EXPECT_EQ(s->DepthBuffer[std::size_t(380) * 640], 0u);  // spare rows are not filled
}

TEST_F(PointMode, FirstCornerOutsideTheViewEndsTheFace) {
  s->vertexCount = 4;
  s->faceCount = 2;
  s->Vertices[0] = {-3.2f, 0.0f, 0.0f};  // x = 0: outside (column 0 never plotted)
  s->Vertices[1] = {0.0f, 0.0f, 0.0f};
  s->Vertices[2] = {0.1f, 0.1f, 0.0f};
  s->Vertices[3] = {0.0f, 1.4f, 0.0f};  // y = 380 = viewHeight: outside
  s->Faces[0] = {0, 1, 2};
  s->Faces[1] = {1, 3, 2};
  renderFrame(*s);
  // Face 0 stops at its first corner, so its other two are not plotted. Face 1 plots vertex 1 and
  // stops at vertex 3; skipping just the outside corner would also light vertex 2 at (330, 250).
  EXPECT_EQ(lit(), 1u);  // only corner 1 of face 1
  EXPECT_EQ(s->FrameBuffer[240 * 640 + 320], 0xFFFFFFFFu);
}

TEST_F(PointMode, RotationAngleZeroTurnsAboutTheVerticalAxis) {
  s->vertexCount = 1;
  s->faceCount = 1;
  s->Vertices[0] = {1.0f, 0.0f, 0.0f};
  s->Faces[0] = {0, 0, 0};
  s->rotationAngle = {64, 0, 0};  // a quarter turn about y: x goes to -z
  renderFrame(*s);
  // With 64 steps to a quarter turn, x = 1 becomes z = -1, projected to 100 * -1 + 1000 = 900,
  // while x returns to the centre, 320.
  EXPECT_NEAR(s->TransformedVertices[0].x, 320.0f, 1e-4);
  EXPECT_NEAR(s->TransformedVertices[0].z, 900.0f, 1e-4);
}

TEST_F(PointMode, NoFacesStillClearsAndFillsDepth) {
  s->vertexCount = 0;
  s->faceCount = 0;
  s->RenderMode = 10;
  std::fill(s->FrameBuffer.begin(), s->FrameBuffer.end(), 7u);
  renderFrame(*s);
  EXPECT_EQ(s->FrameBuffer[0], 0u);
  EXPECT_EQ(s->DepthBuffer[100], kFloatDepthClear);
  // Row 400 lies below the 380 rows of the view, so the frame leaves it as it was.
  EXPECT_EQ(s->FrameBuffer[std::size_t(400) * 640], 7u);
}

}  // namespace
}  // namespace orlesk
