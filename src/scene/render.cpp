#include "scene/render.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "raster/fillers.h"
#include "scene/transform.h"

namespace orlesk {

using raster::ScreenPoint;

int16_t round16(float v) {
  const float r = std::nearbyint(v);
  if (!(r >= -32768.0f && r <= 32767.0f)) return INT16_MIN;
  return int16_t(r);
}

namespace {

// The mean normal of the flat colour is rounded from its extended value, so
// the rule takes a long double.
int mapIndexExt(long double n) {
  const long double r = std::nearbyint(n * 255 + 255);
  if (!(r >= 0)) return 0;
  if (r > 511) return 511;
  return int(r);
}

}  // namespace

// The sum, the division and the scaling in double stay within 1e-12 of the
// extended value when no component exceeds 4 in size, so away from a
// rounding tie both round alike; near a tie, and for components that are
// larger or not finite, the extended rule decides.
int meanMapIndex(float a, float b, float c) {
  constexpr float kNear = 4.0f;
  if (std::fabs(a) <= kNear && std::fabs(b) <= kNear && std::fabs(c) <= kNear) {
    const double v = ((double(a) + b) + c) / 3 * 255 + 255;
    if (v > -0.5 && v < 511.5) {
      // Adding and taking away 2^52 rounds a value of 0 to 2^51 to the nearest
      // integer, ties to even, under the default rounding mode.
      const double r = (std::max(v, 0.0) + 0x1p52) - 0x1p52;
      if (std::fabs(v - r) < 0.5 - 0x1p-20) return int(r);
    }
  }
  using Ext = long double;
  return mapIndexExt(((Ext(a) + b) + c) / 3);
}

// n * 255 + 255 is exact in double whenever it can round to anything but
// 255 (a float has 24 bits, 255 eight more), so it rounds as the extended
// value does.
int mapIndex(float n) {
  const double r = std::nearbyint(double(n) * 255 + 255);
  if (!(r >= 0)) return 0;
  if (r > 511) return 511;
  return int(r);
}

namespace {

// What one face hands its filler, gathered from its three corners.
struct FaceCorners {
  const Scene& scene;
  const raster::Target& target;
  const raster::LineTarget& line;
  uint16_t k[3];

  const Vector& vertex(int i) const { return scene.TransformedVertices[k[i]]; }
  const Vector& normal(int i) const { return scene.RotatedNormals[k[i]]; }
  ScreenPoint point(int i) const { return scene.ScreenPoints[k[i]]; }
  int16_t z(int i) const { return scene.ScreenDepths[k[i]]; }
  // The environment pair: column from the normal's x, row from its y.
  raster::CoordPair envCoord(int i) const {
    return raster::makeCoordPair(scene.NormalColumns[k[i]], scene.NormalRows[k[i]]);
  }
  raster::CoordPair texCoord(int i) const {
    const TexCoord t = scene.TexCoords[k[i]];
    return raster::makeCoordPair(t.u, t.v);
  }
  raster::ColourCorner lightCorner(int i) const {
    const uint32_t c =
        scene.LightMap[scene.NormalRows[k[i]] * kMapSize + scene.NormalColumns[k[i]]];
    return {uint16_t(c & 0xFF), uint16_t((c >> 8) & 0xFF), uint16_t((c >> 16) & 0xFF), z(i)};
  }
  // The flat colour comes from the mean of the corners' rotated normals, and
  // its lookup is transposed: the row from x, the column from y.
  uint32_t flatColour() const {
    const int row = meanMapIndex(normal(0).x, normal(1).x, normal(2).x);
    const int column = meanMapIndex(normal(0).y, normal(1).y, normal(2).y);
    return scene.LightMap[row * kMapSize + column] | 0xFF000000u;
  }
};

void drawPoints(const FaceCorners& f) {
  const Scene& s = f.scene;
  for (int i = 0; i < 3; ++i) {
    const ScreenPoint p = f.point(i);
    const int x = raster::pointX(p), y = raster::pointY(p);
    // The first corner outside the view ends the face: later corners are
    // not plotted even when they lie inside.
    if (y >= s.viewHeight || y <= 0 || x >= s.screenWidth || x <= 0) return;
    f.target.frame[std::size_t(y) * s.screenWidth + x] = 0xFFFFFFFFu;
  }
}

void drawFlat(const FaceCorners& f) {
  raster::fillFlatTriangle(f.point(0), f.point(1), f.point(2), f.z(0), f.z(1), f.z(2),
                           f.flatColour(), f.target);
}

void drawGouraud(const FaceCorners& f) {
  raster::fillGouraudTriangle(f.point(0), f.point(1), f.point(2), f.lightCorner(0),
                              f.lightCorner(1), f.lightCorner(2), f.target);
}

void drawEnvironment(const FaceCorners& f) {
  raster::fillTexturedTriangle(f.point(0), f.point(1), f.point(2), f.envCoord(0), f.envCoord(1),
                               f.envCoord(2), f.z(0), f.z(1), f.z(2), f.scene.EnvMap.data(),
                               f.target);
}

void drawTextured(const FaceCorners& f) {
  raster::fillTexturedTriangle(f.point(0), f.point(1), f.point(2), f.texCoord(0), f.texCoord(1),
                               f.texCoord(2), f.z(0), f.z(1), f.z(2), f.scene.Texture.data(),
                               f.target);
}

// The plain line takes the first edge of the face, only when both ends lie
// within the view, a column or row equal to its size included.
void drawPlainLine(const FaceCorners& f) {
  const Scene& s = f.scene;
  const ScreenPoint a = f.point(0), b = f.point(1);
  const int xa = raster::pointX(a), ya = raster::pointY(a);
  const int xb = raster::pointX(b), yb = raster::pointY(b);
  if (xa < 0 || ya < 0 || xb < 0 || yb < 0) return;
  if (ya > s.viewHeight || yb > s.viewHeight || xa > s.screenWidth || xb > s.screenWidth) return;
  raster::drawLine(f.line, xa, ya, xb, yb);
}

struct ModeRow {
  uint32_t depthClear;
  void (*drawFace)(const FaceCorners&);  // null: the mode draws no faces yet
};

// One row per drawing mode, in RenderMode order; the label names live in
// modeNames with the same order.
constexpr ModeRow kModes[] = {
    {kFixedDepthClear, drawPoints},       // 0 points
    {kFixedDepthClear, drawFlat},         // 1 flat
    {kFixedDepthClear, drawGouraud},      // 2 Gouraud
    {kFixedDepthClear, drawEnvironment},  // 3 environment
    {kFixedDepthClear, nullptr},          // 4 bump
    {kFixedDepthClear, drawTextured},     // 5 texture
    {kFixedDepthClear, nullptr},          // 6 Gouraud and texture
    {kFixedDepthClear, nullptr},          // 7 double texture
    {kFixedDepthClear, nullptr},          // 8 bump and texture
    {kFixedDepthClear, nullptr},          // 9 Gouraud line
    {kFloatDepthClear, nullptr},          // 10 flat, float depth
    {kFixedDepthClear, nullptr},          // 11 environment line
    {kFixedDepthClear, nullptr},          // 12 textured line
    {kFixedDepthClear, drawPlainLine},    // 13 plain line
};
static_assert(std::size(kModes) == kModeCount);

}  // namespace

bool modeDraws(int renderMode) {
  return renderMode >= 0 && renderMode < kModeCount && kModes[renderMode].drawFace != nullptr;
}

void trailPass(Scene& scene, int passes) {
  const std::size_t w = scene.screenWidth;
  uint32_t* frame = scene.FrameBuffer.data();
  const std::size_t groups = (w * (scene.viewHeight - 4u)) / 4;
  const __m128i one = _mm_set1_epi8(1);
  for (int pass = 0; pass < passes; ++pass) {
    std::fill(frame, frame + w, 0u);
    // Four pixels at a time: none of a pixel's neighbours lies in its own
    // group, so the in-place order (new values above and to the left, old
    // ones below and to the right) is kept exactly.
    uint32_t* p = frame + w;
    for (std::size_t g = 0; g < groups; ++g, p += 4) {
      const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + w));
      const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - w));
      const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 4));
      const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
      const __m128i mean = _mm_avg_epu8(_mm_avg_epu8(below, above), _mm_avg_epu8(left, right));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_subs_epu8(mean, one));
    }
    std::fill(p, p + w, 0u);
  }
}

void setLineTarget(Scene& s, uint32_t* buffer, uint32_t pitch, std::size_t cells) {
  s.lineTarget = buffer;
  s.linePitch = pitch;
  s.lineTargetCells = cells;
}

void setLineTargetToFrame(Scene& s) {
  setLineTarget(s, s.FrameBuffer.data(), s.screenWidth, s.FrameBuffer.size());
}

void setLineTargetToPanel(Scene& s) {
  // The 30 rows after the panel are readable room, not the panel's own.
  setLineTarget(s, s.PanelBuffer.data(), kPanelSize, std::size_t(kPanelSize) * kPanelSize);
}

void drawLine(Scene& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  raster::drawLine({s.lineTarget, int32_t(s.linePitch), s.lineTargetCells}, x0, y0, x1, y1);
}

void renderFrame(Scene& s) {
  const std::size_t viewCells = std::size_t(s.screenWidth) * s.viewHeight;
  const ModeRow& mode = kModes[s.RenderMode % kModeCount];
  if (s.trailMode == 0)
    std::fill_n(s.FrameBuffer.data(), viewCells, 0u);
  else
    trailPass(s, 1);
  std::fill_n(s.DepthBuffer.data(), viewCells, mode.depthClear);

  RotationMatrix m = rotationFromAngles(s.rotationAngle[1], s.rotationAngle[0], s.rotationAngle[2]);
  transformVectors(m, s.VertexNormals.data(), s.RotatedNormals.data(), s.vertexCount);
  scaleMatrix(m, s.zoom);
  transformVectors(m, s.Vertices.data(), s.TransformedVertices.data(), s.vertexCount);
  const float cx = float(s.screenCentreX), cy = float(s.screenCentreY),
              cz = float(Scene::depthOffset);
  for (std::size_t i = 0; i < s.vertexCount; ++i) {
    Vector& v = s.TransformedVertices[i];
    v = {v.x + cx, v.y + cy, v.z + cz};
    s.ScreenPoints[i] = raster::makeScreenPoint(round16(v.x), round16(v.y));
    s.ScreenDepths[i] = round16(v.z);
    s.NormalColumns[i] = uint16_t(mapIndex(s.RotatedNormals[i].x));
    s.NormalRows[i] = uint16_t(mapIndex(s.RotatedNormals[i].y));
  }

  if (mode.drawFace == nullptr) return;
  const raster::Target target{s.FrameBuffer.data(), s.DepthBuffer.data(), s.screenWidth,
                              s.viewHeight};
  setLineTargetToFrame(s);
  const raster::LineTarget line{s.lineTarget, int32_t(s.linePitch), s.lineTargetCells};
  for (std::size_t f = 0; f < s.faceCount; ++f) {
    const Face& face = s.Faces[f];
    mode.drawFace(FaceCorners{s, target, line, {face.a, face.b, face.c}});
  }
}

}  // namespace orlesk
