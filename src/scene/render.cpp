#include "scene/render.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "raster/filler_description.h"
#include "raster/fillers.h"
#include "raster/fixed_point.h"
#include "raster/mean_cells.h"
#include "scene/face_order.h"
#include "scene/transform.h"
#include "scene/workers.h"

namespace orlesk {

using raster::ScreenPoint;

// The processor's conversion rounds as nearbyint does under the default
// rounding mode, and gives INT32_MIN for NaN and for values beyond 32 bits,
// which the range check then turns into -32768 as well.
int16_t round16(float v) {
  const int32_t r = _mm_cvtss_si32(_mm_set_ss(v));
  if (r < -32768 || r > 32767) return INT16_MIN;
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

// The sum and its scaling by 255 / 3 in double stay within 1e-12 of the
// extended value when no component exceeds 4 in size, so away from a
// rounding tie both round alike; near a tie, and for components that are
// larger or not finite, the extended rule decides. (Multiplying by 85 where
// the extended rule divides by 3 moves the double by an ulp or two, far
// inside that margin, and spares a division per face.)
int meanMapIndex(float a, float b, float c) {
  constexpr float kNear = 4.0f;
  if (std::fabs(a) <= kNear && std::fabs(b) <= kNear && std::fabs(c) <= kNear) {
    const double v = ((double(a) + b) + c) * 85 + 255;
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

MapIndexPair meanMapIndexes(const Vector& n0, const Vector& n1, const Vector& n2) {
  // x and y of each normal as two doubles; the rule of meanMapIndex in both
  // lanes at once, and the lanes it does not settle go to it one by one.
  const auto xy = [](const Vector& n) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&n))));
  };
  const __m128d a = xy(n0), b = xy(n1), c = xy(n2);
  const __m128d magnitude = _mm_set1_pd(-0.0);
  const __m128d largest =
      _mm_max_pd(_mm_max_pd(_mm_andnot_pd(magnitude, a), _mm_andnot_pd(magnitude, b)),
                 _mm_andnot_pd(magnitude, c));
  const __m128d v =
      _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_add_pd(a, b), c), _mm_set1_pd(85)), _mm_set1_pd(255));
  const __m128d shift = _mm_set1_pd(0x1p52);
  const __m128d r = _mm_sub_pd(_mm_add_pd(_mm_max_pd(v, _mm_setzero_pd()), shift), shift);
  const __m128d off = _mm_andnot_pd(magnitude, _mm_sub_pd(v, r));
  // Every comparison is false for NaN, so a NaN lane is left to the rule.
  const __m128d settled = _mm_and_pd(
      _mm_and_pd(_mm_cmple_pd(largest, _mm_set1_pd(4.0)), _mm_cmpgt_pd(v, _mm_set1_pd(-0.5))),
      _mm_and_pd(_mm_cmplt_pd(v, _mm_set1_pd(511.5)),
                 _mm_cmplt_pd(off, _mm_set1_pd(0.5 - 0x1p-20))));
  const __m128i index = _mm_cvttpd_epi32(r);
  MapIndexPair out{_mm_cvtsi128_si32(index), _mm_cvtsi128_si32(_mm_srli_si128(index, 4))};
  const int lanes = _mm_movemask_pd(settled);
  if ((lanes & 1) == 0) out.x = meanMapIndex(n0.x, n1.x, n2.x);
  if ((lanes & 2) == 0) out.y = meanMapIndex(n0.y, n1.y, n2.y);
  return out;
}

// n * 255 + 255 is exact in double whenever it can round to anything but
// 255 (a float has 24 bits, 255 eight more), so it rounds as the extended
// value does.
int mapIndex(float n) {
  const double v = double(n) * 255 + 255;
  // Values far outside the map, infinities and NaN are settled before the
  // conversion, which rounds the rest as nearbyint does.
  if (!(v >= -1.0)) return 0;
  if (!(v <= 1024.0)) return 511;
  return std::clamp(_mm_cvtsd_si32(_mm_set_sd(v)), 0, 511);
}

namespace {

// The vertex tables past the positions that a mode's faces read: the
// rotated normals, those and their map cells, or all and the lights.
enum class VertexTables : uint8_t { Positions, Normals, MapCells, Lights };

// What one face hands its filler, gathered from its three corners.
struct FaceCorners {
  const Scene& scene;
  const raster::Target& target;
  const raster::LineTarget& line;
  uint16_t face;
  uint16_t k[3];

  const Vector& vertex(int i) const { return scene.TransformedVertices[k[i]]; }
  ScreenPoint point(int i) const { return scene.ScreenPoints[k[i]]; }
  int16_t z(int i) const { return scene.ScreenDepths[k[i]]; }
  // The projected depth unrounded, for the float-depth mode.
  float floatZ(int i) const { return vertex(i).z; }
  // The environment pair: column from the normal's x, row from its y.
  raster::CoordPair envCoord(int i) const {
    return raster::makeCoordPair(scene.NormalColumns[k[i]], scene.NormalRows[k[i]]);
  }
  raster::CoordPair texCoord(int i) const {
    const TexCoord t = scene.TexCoords[k[i]];
    return raster::makeCoordPair(t.u, t.v);
  }
  // The light's bytes B, G, R widened to 16 bits, the depth in the fourth
  // place: the corner's own layout, formed in one register.
  raster::ColourCorner lightCorner(int i) const {
    static_assert(sizeof(raster::ColourCorner) == 8 && offsetof(raster::ColourCorner, z) == 6);
    const __m128i bytes = _mm_cvtsi32_si128(int32_t(scene.VertexLights[k[i]]));
    const __m128i words = _mm_insert_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), z(i), 3);
    return std::bit_cast<raster::ColourCorner>(_mm_cvtsi128_si64(words));
  }
  uint32_t flatColour() const { return scene.FaceColours[face]; }
};

// The flat colour comes from the mean of the corners' rotated normals, and
// its lookup is transposed: the row from x, the column from y. Faces first
// to last - 1 in loops of their own, so that their lookups in a map larger
// than the cache wait for memory together, not each in the middle of its
// face's drawing: first every face's cell, then the lookups alone, many of
// them in flight at once.
void formFaceColours(Scene& s, std::size_t first, std::size_t last) {
  uint32_t* const colours = s.FaceColours.data();
  const auto colourOf = [&](std::size_t f) {
    const Face& face = s.Faces[f];
    const MapIndexPair mean = meanMapIndexes(s.RotatedNormals[face.a], s.RotatedNormals[face.b],
                                             s.RotatedNormals[face.c]);
    return uint32_t(mean.x * kMapSize + mean.y);
  };
  if (s.wideRows) {
    // Two faces at a time; the few the doubles leave open take the rule
    // one by one.
    raster::meanNormalCells<raster::Path::Wide>(&s.RotatedNormals[0].x, &s.Faces[first].a,
                                                last - first, colours + first);
    for (std::size_t f = first; f < last; ++f) {
      const uint32_t cell = colours[f];
      colours[f] = s.LightMap[cell != raster::kUnsettledCell ? cell : colourOf(f)] | 0xFF000000u;
    }
    return;
  }
  for (std::size_t f = first; f < last; ++f) colours[f] = colourOf(f);
  for (std::size_t f = first; f < last; ++f) colours[f] = s.LightMap[colours[f]] | 0xFF000000u;
}

void drawPoints(const FaceCorners& f) {
  const Scene& s = f.scene;
  for (int i = 0; i < 3; ++i) {
    const ScreenPoint p = f.point(i);
    const int x = raster::pointX(p), y = raster::pointY(p);
    // The first corner outside the view ends the face: later corners are
    // not plotted even when they lie inside.
    if (y >= s.viewHeight || y <= 0 || x >= s.screenWidth || x <= 0) return;
    const std::size_t cell = std::size_t(y) * s.screenWidth + x;
    if (f.target.ownsCell(cell)) f.target.frame[cell] = 0xFFFFFFFFu;
  }
}

// The triangle modes draw through the fast fillers, or through their wide
// builds (the same pixels) where the processor runs them.
using raster::Path;

template <Path P>
void drawFlatThrough(const FaceCorners& f) {
  raster::fillFlatTriangle<P>(f.point(0), f.point(1), f.point(2), f.z(0), f.z(1), f.z(2),
                              f.flatColour(), f.target);
}
void drawFlat(const FaceCorners& f) { drawFlatThrough<Path::Fast>(f); }
void drawFlatWide(const FaceCorners& f) { drawFlatThrough<Path::Wide>(f); }

template <Path P>
void drawGouraudThrough(const FaceCorners& f) {
  raster::fillGouraudTriangle<P>(f.point(0), f.point(1), f.point(2), f.lightCorner(0),
                                 f.lightCorner(1), f.lightCorner(2), f.target);
}
void drawGouraud(const FaceCorners& f) { drawGouraudThrough<Path::Fast>(f); }
void drawGouraudWide(const FaceCorners& f) { drawGouraudThrough<Path::Wide>(f); }

template <Path P>
void drawEnvironmentThrough(const FaceCorners& f) {
  raster::fillTexturedTriangle<P>(f.point(0), f.point(1), f.point(2), f.envCoord(0), f.envCoord(1),
                                  f.envCoord(2), f.z(0), f.z(1), f.z(2), f.scene.EnvMap.data(),
                                  f.target);
}
void drawEnvironment(const FaceCorners& f) { drawEnvironmentThrough<Path::Fast>(f); }
void drawEnvironmentWide(const FaceCorners& f) { drawEnvironmentThrough<Path::Wide>(f); }

template <Path P>
void drawTexturedThrough(const FaceCorners& f) {
  raster::fillTexturedTriangle<P>(f.point(0), f.point(1), f.point(2), f.texCoord(0), f.texCoord(1),
                                  f.texCoord(2), f.z(0), f.z(1), f.z(2), f.scene.Texture.data(),
                                  f.target);
}
void drawTextured(const FaceCorners& f) { drawTexturedThrough<Path::Fast>(f); }
void drawTexturedWide(const FaceCorners& f) { drawTexturedThrough<Path::Wide>(f); }

// The textured filler drops a face whose coordinates leave the map. The
// environment pairs come from mapIndex, always within it; texture
// coordinates come from files.
bool takesTexturedFace(const FaceCorners& f) {
  return raster::coordinatesInMap(f.texCoord(0), f.texCoord(1), f.texCoord(2));
}

void drawBump(const FaceCorners& f) {
  raster::fillBumpTriangle(f.point(0), f.point(1), f.point(2), f.texCoord(0), f.texCoord(1),
                           f.texCoord(2), f.envCoord(0), f.envCoord(1), f.envCoord(2), f.z(0),
                           f.z(1), f.z(2), f.scene.EnvMap.data(), f.scene.BumpMap.data(), f.target);
}

void drawGouraudTextured(const FaceCorners& f) {
  raster::fillGouraudTexturedTriangle(
      f.point(0), f.point(1), f.point(2), f.lightCorner(0), f.lightCorner(1), f.lightCorner(2),
      f.texCoord(0), f.texCoord(1), f.texCoord(2), f.scene.Texture.data(), f.target);
}

void drawDoubleTextured(const FaceCorners& f) {
  raster::fillDoubleTexturedTriangle(f.point(0), f.point(1), f.point(2), f.texCoord(0),
                                     f.texCoord(1), f.texCoord(2), f.envCoord(0), f.envCoord(1),
                                     f.envCoord(2), f.z(0), f.z(1), f.z(2), f.scene.EnvMap.data(),
                                     f.scene.Texture.data(), f.target);
}

// The texture pairs go in twice: once into the bump map, once into the
// texture, so relief and picture stay aligned.
void drawBumpTextured(const FaceCorners& f) {
  raster::fillBumpTexturedTriangle(f.point(0), f.point(1), f.point(2), f.texCoord(0), f.texCoord(1),
                                   f.texCoord(2), f.envCoord(0), f.envCoord(1), f.envCoord(2),
                                   f.z(0), f.z(1), f.z(2), f.scene.Texture.data(), f.texCoord(0),
                                   f.texCoord(1), f.texCoord(2), f.scene.EnvMap.data(),
                                   f.scene.BumpMap.data(), f.target);
}

void drawFlatFloatDepth(const FaceCorners& f) {
  raster::fillFlatTriangleFloatDepth(f.point(0), f.point(1), f.point(2), f.floatZ(0), f.floatZ(1),
                                     f.floatZ(2), f.flatColour(), f.target);
}

// The depth-tested lines take the face's first edge from corner b to
// corner a; the lines decide themselves whether its ends lie in the view.
void drawGouraudLine(const FaceCorners& f) {
  raster::drawGouraudLine(f.point(1), f.lightCorner(1), f.point(0), f.lightCorner(0), f.target);
}

void drawEnvLine(const FaceCorners& f) {
  raster::drawTexturedLine(f.point(1), f.envCoord(1), f.z(1), f.point(0), f.envCoord(0), f.z(0),
                           f.scene.EnvMap.data(), f.target);
}

void drawTextureLine(const FaceCorners& f) {
  raster::drawTexturedLine(f.point(1), f.texCoord(1), f.z(1), f.point(0), f.texCoord(0), f.z(0),
                           f.scene.Texture.data(), f.target);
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

// A drawing mode whole: the label the strip shows, the depth its frames
// start from and what it draws of each face. Every mode keeps to the
// target's band of rows, so the bands of a frame may draw at once.
struct ModeRow {
  // Exactly kModeNameLength characters, padded with spaces: the label's box
  // covers the padding too.
  std::string_view name;
  uint32_t depthClear;
  void (*drawFace)(const FaceCorners&);
  // The same through the wide fillers where a mode has them (the flat,
  // Gouraud and textured ones: the others' wide builds were slower).
  void (*drawFaceWide)(const FaceCorners&);
  // Points and lines reach the rows of their corners, the last one
  // included, and the next row's first cell; triangles stop above their
  // lowest corner.
  bool reachesLowestRow = false;
  // The flat modes draw with FaceColours.
  bool flatColours = false;
  // The mode's filler keeps depth and x within its corners, so that a face
  // that the depth drawn so far hides can be left out (hiddenBehindDepth),
  // and one side of the model drawn after the other (drawSideLater).
  bool skipsHidden = false;
  // Whether the filler draws a face at all, where it may drop one whole.
  bool (*takesFace)(const FaceCorners&) = nullptr;
  // The vertex tables its faces read, past the positions.
  VertexTables tables = VertexTables::Lights;
};

// One row per drawing mode, in RenderMode order; Space steps through them.
constexpr ModeRow kModes[] = {
    {"Nodes of object                     ", kFixedDepthClear, drawPoints, drawPoints, true, false,
     false, nullptr, VertexTables::Positions},
    {"Flat Shading                        ", kFixedDepthClear, drawFlat, drawFlatWide, false, true,
     true, nullptr, VertexTables::Normals},
    {"Gouraud Shading                     ", kFixedDepthClear, drawGouraud, drawGouraudWide, false,
     false, true},
    {"Spherical Environment Mapping       ", kFixedDepthClear, drawEnvironment, drawEnvironmentWide,
     false, false, true, nullptr, VertexTables::MapCells},
    {"Bump Mapping                        ", kFixedDepthClear, drawBump, drawBump, false, false,
     true, nullptr, VertexTables::MapCells},
    {"Texture Maping                      ", kFixedDepthClear, drawTextured, drawTexturedWide,
     false, false, true, takesTexturedFace, VertexTables::Positions},
    {"Gouraud Shading and Texture Mapping ", kFixedDepthClear, drawGouraudTextured,
     drawGouraudTextured, false, false, true},
    {"Double Texture Mapping              ", kFixedDepthClear, drawDoubleTextured,
     drawDoubleTextured, false, false, true, nullptr, VertexTables::MapCells},
    {"Bump and Texture Mapping Pararell   ", kFixedDepthClear, drawBumpTextured, drawBumpTextured,
     false, false, false, nullptr, VertexTables::MapCells},
    {"Gouraud Shaded Line                 ", kFixedDepthClear, drawGouraudLine, drawGouraudLine,
     true},
    {"Flat Shading with Float zBuffer     ", kFloatDepthClear, drawFlatFloatDepth,
     drawFlatFloatDepth, false, true, false, nullptr, VertexTables::Normals},
    {"Textured Line - Env. Mapping        ", kFixedDepthClear, drawEnvLine, drawEnvLine, true,
     false, false, nullptr, VertexTables::MapCells},
    {"Textured Line                       ", kFixedDepthClear, drawTextureLine, drawTextureLine,
     true, false, false, nullptr, VertexTables::Positions},
    {"Simple line without z coord. interp.", kFixedDepthClear, drawPlainLine, drawPlainLine, true,
     false, false, nullptr, VertexTables::Positions},
};
static_assert(std::size(kModes) == kModeCount, "kModeCount counts the rows of kModes");
static_assert(std::ranges::all_of(kModes, [](const ModeRow& m) {
  return m.name.size() == kModeNameLength && m.drawFace != nullptr && m.drawFaceWide != nullptr;
}));

}  // namespace

std::string_view modeName(int renderMode) { return kModes[renderMode % kModeCount].name; }

bool modeDrawsPointsOrLines(int renderMode) {
  return kModes[renderMode % kModeCount].reachesLowestRow;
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

void editorOutline(Scene& s) {
  const bool both = s.MeshSource == MeshSource::TubeAndRevolved;
  const uint32_t block = s.MeshSource == MeshSource::Revolved ? 576u : s.profileBlockSize;
  const uint32_t first =
      both ? (s.selectedProfile == 0 ? 0u : s.profileBlockSize) : block * s.selectedProfile;
  const uint32_t count = both && s.selectedProfile == 1 ? 576u : block;
  // A block past the vertex storage has nothing to outline.
  if (count == 0 || std::size_t(first) + count > s.TransformedVertices.size()) return;
  const Vector* v = s.TransformedVertices.data() + first;
  float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
  for (uint32_t i = 1; i < count; ++i) {
    maxX = std::max(maxX, v[i].x);
    maxY = std::max(maxY, v[i].y);
    minX = std::min(minX, v[i].x);
    minY = std::min(minY, v[i].y);
  }
  maxX = std::nearbyint(std::min(maxX, s.outlineLimit[0]));
  maxY = std::nearbyint(std::min(maxY, s.outlineLimit[1]));
  minX = std::nearbyint(std::max(minX, 1.0f));
  minY = std::nearbyint(std::max(minY, 1.0f));
  // Only a block wholly outside the frame crosses its clamped corners; its
  // lines would leave the buffer, so nothing is drawn. Otherwise every
  // corner lies within 1 .. limit and the box stays inside FrameBuffer.
  if (!(minX <= maxX && minY <= maxY)) return;
  const int32_t x0 = int32_t(minX), y0 = int32_t(minY), x1 = int32_t(maxX), y1 = int32_t(maxY);
  setLineTargetToFrame(s);
  drawLine(s, x0, y0, x1, y0);
  drawLine(s, x1, y0, x1, y1);
  drawLine(s, x1 + 1, y0, x1 + 1, y1);
  drawLine(s, x1 + 2, y0, x1 + 2, y1);
  drawLine(s, x0, y1, x1, y1);
  drawLine(s, x0, y1, x0, y0);
  drawLine(s, x0 + 1, y1, x0 + 1, y0);
  drawLine(s, x0 + 2, y1, x0 + 2, y0);
}

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point& t) {
  const Clock::time_point now = Clock::now();
  const double s = std::chrono::duration<double>(now - t).count();
  t = now;
  return s;
}

// Rows of band b when the view is cut into `bands` bands of equal height
// (the last one shorter).
int bandHeight(const Scene& s) { return (s.viewHeight + s.bandCount - 1) / s.bandCount; }

// Runs task(i) for i = 0 to tasks - 1 on the scene's threads, or in order on
// the caller when it has none.
template <class Task>
void runTasks(Scene& s, int tasks, Task&& task) {
  if (s.workers != nullptr && s.workers->threads() > 1) {
    s.workers->run(tasks, task);
  } else {
    for (int i = 0; i < tasks; ++i) {
      if constexpr (std::is_invocable_v<Task&, int, int>) {
        task(i, 0);
      } else {
        task(i);
      }
    }
  }
}

// Plain stores, so that the cells stay in the cache for the fillers: a
// library fill of a whole buffer may write around the cache.
void fillCells(uint32_t* cells, std::size_t count, uint32_t value) {
  const __m128i v = _mm_set1_epi32(int32_t(value));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), v);
  for (; i < count; ++i) cells[i] = value;
}

// Copies count cells with streaming stores: the destination is not read
// again this frame, so its lines need not be fetched first. Only whole
// 64-byte lines are streamed; a line written in part would go out to
// memory on its own, which costs more than fetching it. With kClear each
// source cell is set to `value` once read, while its line is at hand.
template <bool kClear = false>
void streamCells(uint32_t* dst, uint32_t* src, std::size_t count, uint32_t value = 0) {
  const __m128i fill = _mm_set1_epi32(int32_t(value));
  const auto one = [&](std::size_t i) {
    dst[i] = src[i];
    if constexpr (kClear) src[i] = value;
  };
  std::size_t i = 0;
  for (; i < count && (reinterpret_cast<std::uintptr_t>(dst + i) & 63) != 0; ++i) one(i);
  for (; i + 16 <= count; i += 16)
    for (std::size_t k = i; k < i + 16; k += 4) {
      __m128i* const from = reinterpret_cast<__m128i*>(src + k);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k), _mm_loadu_si128(from));
      if constexpr (kClear) _mm_storeu_si128(from, fill);
    }
  for (; i < count; ++i) one(i);
}

using Columns = Scene::DrawnColumns;

Columns hull(Columns a, Columns b) {
  return {std::min(a.left, b.left), std::max(a.right, b.right)};
}

// Columns c of `rows` rows of `width` cells set to value; whole rows in one
// run.
void fillColumns(uint32_t* cells, int rows, std::size_t width, Columns c, uint32_t value) {
  if (c.left >= c.right) return;
  if (c.left == 0 && std::size_t(c.right) == width) return fillCells(cells, rows * width, value);
  for (int r = 0; r < rows; ++r) fillCells(cells + r * width + c.left, c.right - c.left, value);
}

// Columns c of `rows` rows of `width` cells streamed from src to dst, and
// with kClear set to `value` in src.
template <bool kClear = false>
void streamColumns(uint32_t* dst, uint32_t* src, int rows, std::size_t width, Columns c,
                   uint32_t value = 0) {
  if (c.left >= c.right) return;
  if (c.left == 0 && std::size_t(c.right) == width)
    return streamCells<kClear>(dst, src, rows * width, value);
  for (int r = 0; r < rows; ++r)
    streamCells<kClear>(dst + r * width + c.left, src + r * width + c.left, c.right - c.left,
                        value);
}

// The address `cells` cells before p, for a target whose cell numbers start
// at `cells`; only cells from p on are ever reached through it.
uint32_t* shiftedBack(uint32_t* p, std::size_t cells) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<std::uintptr_t>(p) - cells * sizeof *p);
}

// Four vectors as the three registers they fill in memory, x0 y0 z0 x1 |
// y1 z1 x2 y2 | z2 x3 y3 z3, to their x, y and z lanes; the same moves for
// 32-bit integers formed lane by lane from such registers.
struct Lanes3 {
  __m128 x, y, z;
};
Lanes3 transpose3(__m128 p0, __m128 p1, __m128 p2) {
  const __m128 x =
      _mm_shuffle_ps(p0, _mm_shuffle_ps(p1, p2, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
  const __m128 y =
      _mm_shuffle_ps(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(0, 0, 1, 1)),
                     _mm_shuffle_ps(p1, p2, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 z =
      _mm_shuffle_ps(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(1, 1, 2, 2)), p2, _MM_SHUFFLE(3, 0, 2, 0));
  return {x, y, z};
}

// round16 of four rounded values: the conversion's INT32_MIN and every
// value beyond 16 bits become -32768.
__m128i held16(__m128i r) {
  const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(r, _mm_set1_epi32(-32768)),
                                       _mm_cmpgt_epi32(r, _mm_set1_epi32(32767)));
  return raster::select(outside, _mm_set1_epi32(INT16_MIN), r);
}

// mapIndex of two components, in the low two lanes.
__m128i mapIndex2(__m128d n) {
  const __m128d v = _mm_add_pd(_mm_mul_pd(n, _mm_set1_pd(255)), _mm_set1_pd(255));
  // The 64-bit masks' low halves as 32-bit lanes 0 and 1.
  const auto low = [](__m128d mask) {
    return _mm_shuffle_epi32(_mm_castpd_si128(mask), _MM_SHUFFLE(2, 0, 2, 0));
  };
  __m128i r = _mm_cvtpd_epi32(v);
  r = _mm_andnot_si128(_mm_cmplt_epi32(r, _mm_setzero_si128()), r);
  const __m128i top = _mm_set1_epi32(511);
  r = raster::select(_mm_cmpgt_epi32(r, top), top, r);
  r = raster::select(low(_mm_cmpnle_pd(v, _mm_set1_pd(1024.0))), top, r);
  // Below the map, NaN included, wins over above it, as in mapIndex.
  return _mm_andnot_si128(low(_mm_cmpnge_pd(v, _mm_set1_pd(-1.0))), r);
}

__m128i mapIndex4(__m128 n) {
  return _mm_unpacklo_epi64(mapIndex2(_mm_cvtps_pd(n)),
                            mapIndex2(_mm_cvtps_pd(_mm_movehl_ps(n, n))));
}

// Lanes of x, y and z back to the three registers four vectors fill.
void storeVectors(float* v, const Lanes3& l) {
  const __m128 xyLow = _mm_unpacklo_ps(l.x, l.y), xyHigh = _mm_unpackhi_ps(l.x, l.y);
  const __m128 zx = _mm_shuffle_ps(l.z, l.x, _MM_SHUFFLE(1, 1, 0, 0));
  const __m128 yz = _mm_shuffle_ps(l.y, l.z, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 zz = _mm_shuffle_ps(l.z, xyHigh, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128 yy = _mm_shuffle_ps(xyHigh, l.z, _MM_SHUFFLE(3, 3, 3, 3));
  _mm_storeu_ps(v, _mm_shuffle_ps(xyLow, zx, _MM_SHUFFLE(2, 0, 1, 0)));
  _mm_storeu_ps(v + 4, _mm_shuffle_ps(yz, xyHigh, _MM_SHUFFLE(1, 0, 2, 0)));
  _mm_storeu_ps(v + 8, _mm_shuffle_ps(zz, yy, _MM_SHUFFLE(2, 0, 2, 0)));
}

Lanes3 loadVectors(const float* v) {
  return transpose3(_mm_loadu_ps(v), _mm_loadu_ps(v + 4), _mm_loadu_ps(v + 8));
}

// A matrix's elements, each in every lane.
struct MatrixLanes {
  __m128 m[9];
  explicit MatrixLanes(const RotationMatrix& r) {
    for (int k = 0; k < 9; ++k) m[k] = _mm_set1_ps(r[k]);
  }
  // Four vectors turned as transformVectors turns one: three column
  // products, each rounded, the first two added, then the third.
  Lanes3 turn(const Lanes3& v) const {
    const auto row = [&](int k) {
      return _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, m[k]), _mm_mul_ps(v.y, m[k + 3])),
                        _mm_mul_ps(v.z, m[k + 6]));
    };
    return {row(0), row(1), row(2)};
  }
};

// Vertices i to i + 3 as the one-vertex loop below makes them: turned and
// scaled, moved to the screen's centre, rounded to the screen and depth.
void cornersOfFour(Scene& s, std::size_t i, const MatrixLanes& scaled, const Lanes3& centre) {
  const Lanes3 t = scaled.turn(loadVectors(&s.Vertices[i].x));
  const Lanes3 p{_mm_add_ps(t.x, centre.x), _mm_add_ps(t.y, centre.y), _mm_add_ps(t.z, centre.z)};
  storeVectors(&s.TransformedVertices[i].x, p);
  const __m128i x = held16(_mm_cvtps_epi32(p.x));
  const __m128i y = held16(_mm_cvtps_epi32(p.y));
  const __m128i z = held16(_mm_cvtps_epi32(p.z));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&s.ScreenPoints[i]),
                   _mm_or_si128(_mm_slli_epi32(x, 16), _mm_and_si128(y, _mm_set1_epi32(0xFFFF))));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&s.ScreenDepths[i]), _mm_packs_epi32(z, z));
}

// The normals of vertices i to i + 3 turned, and with `cells` their map
// cells.
void normalsOfFour(Scene& s, std::size_t i, const MatrixLanes& turn, bool cells) {
  const Lanes3 n = turn.turn(loadVectors(&s.VertexNormals[i].x));
  storeVectors(&s.RotatedNormals[i].x, n);
  if (!cells) return;
  const __m128i column = mapIndex4(n.x), row = mapIndex4(n.y);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&s.NormalColumns[i]),
                   _mm_packs_epi32(column, column));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&s.NormalRows[i]), _mm_packs_epi32(row, row));
}

// Rotation, scaling and projection of vertices first to last - 1, and of
// the corner tables those the mode draws from: four at a time, the rest
// one by one.
void transformRange(Scene& s, const RotationMatrix& turn, const RotationMatrix& scaled,
                    std::size_t first, std::size_t last, VertexTables tables) {
  const bool normals = tables != VertexTables::Positions;
  const bool cells = tables == VertexTables::MapCells || tables == VertexTables::Lights;
  const bool lights = tables == VertexTables::Lights;
  const float cx = float(s.screenCentreX), cy = float(s.screenCentreY),
              cz = float(Scene::depthOffset);
  const MatrixLanes turnLanes(turn), scaledLanes(scaled);
  const Lanes3 centre{_mm_set1_ps(cx), _mm_set1_ps(cy), _mm_set1_ps(cz)};
  std::size_t i = first;
  for (; i + 4 <= last; i += 4) {
    cornersOfFour(s, i, scaledLanes, centre);
    if (normals) normalsOfFour(s, i, turnLanes, cells);
  }
  // The lights in a loop of their own: the map is larger than the cache,
  // and lookups with nothing else between them wait for memory together.
  if (lights)
    for (std::size_t k = first; k < i; ++k)
      s.VertexLights[k] = s.LightMap[std::size_t(s.NormalRows[k]) * kMapSize + s.NormalColumns[k]];
  const std::size_t rest = last - i;
  if (normals) transformVectors(turn, &s.VertexNormals[i], &s.RotatedNormals[i], rest);
  transformVectors(scaled, &s.Vertices[i], &s.TransformedVertices[i], rest);
  for (; i < last; ++i) {
    Vector& v = s.TransformedVertices[i];
    v = {v.x + cx, v.y + cy, v.z + cz};
    s.ScreenPoints[i] = raster::makeScreenPoint(round16(v.x), round16(v.y));
    s.ScreenDepths[i] = round16(v.z);
    if (!cells) continue;
    const int column = mapIndex(s.RotatedNormals[i].x), row = mapIndex(s.RotatedNormals[i].y);
    s.NormalColumns[i] = uint16_t(column);
    s.NormalRows[i] = uint16_t(row);
    if (lights) s.VertexLights[i] = s.LightMap[std::size_t(row) * kMapSize + column];
  }
}

// Keeps the later side while its faces mostly hide behind the others, and
// turns it when they do not; when neither side does, the next frames draw
// in face order, and then try again.
constexpr int kFramesInFaceOrder = 16;

void learnLaterSide(Scene& s, uint32_t later, uint32_t hidden) {
  if (later == 0) return;
  if (2 * hidden >= later) {
    s.laterSideTurned = false;
    return;
  }
  s.laterSide = -s.laterSide;
  if (s.laterSideTurned) s.framesInFaceOrder = kFramesInFaceOrder;
  s.laterSideTurned = !s.laterSideTurned;
}

// At most 4 bands for each of 256 threads; band numbers fit 16 bits.
constexpr int kMaxBands = 1024;

// Faces of at least 512 a binning range, a few per thread. A face costs a
// few ns, but the helpers are awake through the frame, so that a hand-over
// costs about a microsecond: at 2,000 faces four ranges beat one. Ranges
// that also form the flat colours, twice a face's binning, take 256.
int binRangeCount(const Scene& s, bool withColours) {
  const int threads = s.workers != nullptr ? s.workers->threads() : 1;
  if (threads <= 1) return 1;
  return std::clamp(int(s.faceCount) / (withColours ? 256 : 512), 1,
                    std::min(threads * 2, kMaxBinRanges));
}

// Gives each band the faces first to last - 1 whose rows reach it, in face
// order, counted in counts[band]. A triangle draws the rows from its least y
// up to, not including, its greatest, and only those inside the view; a face
// with none is left out. Points and lines reach one row further, and the
// last band owns every row below it. columns[band] gathers the columns the
// faces may draw there.
void binFaces(Scene& s, bool reachesLowestRow, std::size_t firstFace, std::size_t lastFace,
              uint32_t* counts, Scene::DrawnColumns* columns) {
  // The band of a row by a multiply and a shift rather than a division per
  // face: with m = 2^32 / h + 1, row * m / 2^32 truncates to row / h for
  // every row from 0 to 2^16 and h below 2^16, which rows and bands are.
  const uint64_t reciprocal = (uint64_t(1) << 32) / uint32_t(bandHeight(s)) + 1;
  const auto bandOf = [reciprocal](int row) {
    return int((uint64_t(uint32_t(row)) * reciprocal) >> 32);
  };
  const int lastBand = s.bandCount - 1;
  const int width = s.screenWidth;
  std::fill_n(counts, s.bandCount, 0u);
  std::fill_n(columns, s.bandCount, Scene::DrawnColumns{width, 0});
  uint16_t* const slots = s.bandFaces.get() + firstFace;
  // Faces next in face order mostly share a band: its count and columns are
  // kept here while they do, not stored and loaded again for every face.
  int band = 0;
  uint32_t count = 0;
  Scene::DrawnColumns reach = columns[0];
  for (std::size_t f = firstFace; f < lastFace; ++f) {
    const Face& face = s.Faces[f];
    const ScreenPoint pa = s.ScreenPoints[face.a], pb = s.ScreenPoints[face.b],
                      pc = s.ScreenPoints[face.c];
    const int ya = raster::pointY(pa), yb = raster::pointY(pb), yc = raster::pointY(pc);
    const int top = std::max(std::min({ya, yb, yc}), 0);
    const int lowest = std::max({ya, yb, yc});
    int first, last;
    if (reachesLowestRow) {
      if (lowest < 0 || top > s.viewHeight) continue;
      first = std::min(bandOf(top), lastBand);
      last = std::min(bandOf(lowest + 1), lastBand);
    } else {
      const int bottom = std::min(lowest, int(s.viewHeight));
      if (top >= bottom) continue;
      first = bandOf(top);
      last = bandOf(bottom - 1);
    }
    // A face draws between its corners' columns, a column either side
    // spared for the edges' rounding. One that reaches a side of the view
    // takes whole rows: lines there may go on into the next row.
    const int xa = raster::pointX(pa), xb = raster::pointX(pb), xc = raster::pointX(pc);
    const int least = std::min({xa, xb, xc}), greatest = std::max({xa, xb, xc});
    const bool inside = least >= 1 && greatest <= width - 2;
    const int left = inside ? least - 1 : 0, right = inside ? greatest + 2 : width;
    for (int b = first; b <= last; ++b) {
      if (b != band) {
        counts[band] = count;
        columns[band] = reach;
        band = b;
        count = counts[b];
        reach = columns[b];
      }
      slots[std::size_t(b) * kBandFaceCapacity + count++] = uint16_t(f);
      reach.left = std::min(reach.left, left);
      reach.right = std::max(reach.right, right);
    }
  }
  counts[band] = count;
  columns[band] = reach;
}

// The bands by falling face count, so that the dearest start first and the
// cheap ones fill in at the end; equal counts keep band order.
void orderBands(Scene& s, int ranges) {
  uint16_t* order = s.bandOrder.get();
  const uint32_t* counts = s.bandRangeCounts.get();
  const auto load = [&](int b) {
    uint32_t n = 0;
    for (int r = 0; r < ranges; ++r) n += counts[std::size_t(r) * s.bandCount + b];
    return n;
  };
  // Insertion by load: the band count is small (a few dozen) and fixed.
  uint32_t loads[kMaxBands];
  for (int b = 0; b < s.bandCount; ++b) {
    const uint32_t n = load(b);
    int i = b;
    for (; i > 0 && loads[i - 1] < n; --i) {
      loads[i] = loads[i - 1];
      order[i] = order[i - 1];
    }
    loads[i] = n;
    order[i] = uint16_t(b);
  }
}

}  // namespace

void setRenderThreads(Scene& s, Workers* workers) {
  s.workers = workers;
  const int threads = workers != nullptr ? workers->threads() : 1;
  // Bands of at most about 1 MB of frame and depth tile (64 rows at 1920
  // wide, 34 at 3840) keep the tile in a core's cache from its clear to its
  // write-back, while few enough faces cross into a second band and pay
  // their set-up twice; at 3840 wide, 64 rows spilled out of the cache and
  // cost 10 % at 15 threads. Drawn heaviest first, two bands a thread even
  // out a mesh that covers some rows more than others; up to 32 (four a
  // thread) do better still, but beyond that the faces that enter several
  // bands cost more than the balance gains (at 15 threads 30 bands beat 60
  // by 10 to 15 %, at 8 threads 32 beat 16). Each band keeps at least eight
  // rows.
  constexpr std::size_t kTileBytes = std::size_t(1) << 20;
  const int bandRows = int(std::clamp<std::size_t>(
      kTileBytes / (2 * sizeof(uint32_t) * std::max<std::size_t>(s.screenWidth, 1)), 8, 64));
  const int byRows = (s.viewHeight + bandRows - 1) / bandRows;
  const int forBalance = std::max(threads * 2, std::min(threads * 4, 32));
  s.bandCount =
      std::clamp(std::max(forBalance, byRows), 1, std::clamp(s.viewHeight / 8, 1, kMaxBands));
  s.bandFaces.reset(new uint16_t[std::size_t(s.bandCount) * kBandFaceCapacity]);
  s.bandRangeCounts.reset(new uint32_t[std::size_t(kMaxBinRanges) * s.bandCount]);
  s.bandOrder.reset(new uint16_t[std::size_t(s.bandCount)]);
  // Per thread, the frame and the depth cells of one band. Each thread's
  // tile starts 128 KB past the end of the one before: packed end to end,
  // the 15-thread frame ran 3 to 7 % slower. Gaps from 32 KB to 256 KB all
  // did better; 128 KB did best at 4K.
  constexpr std::size_t kTileGapCells = std::size_t(32) << 10;
  s.tileCells = std::size_t(bandHeight(s)) * s.screenWidth;
  s.tileStride = 2 * s.tileCells + kTileGapCells;
  s.tiles.reset(new uint32_t[std::size_t(threads) * s.tileStride]);
  s.rangeColumns.reset(new Columns[std::size_t(kMaxBinRanges) * s.bandCount]);
  s.bandColumns.reset(new Columns[std::size_t(s.bandCount)]);
  s.tileStates.reset(new Scene::TileState[std::size_t(threads)]);
  s.laterFaces.reset(new Scene::LaterFace[std::size_t(threads) * kBandFaceCapacity]);
  s.drawnFaces.reset(new uint16_t[std::size_t(threads) * kBandFaceCapacity]);
  s.drawnBoxes.reset(new int16_t[std::size_t(threads) * kDrawnBoxCells]);
  forgetDrawnColumns(s);
}

void forgetDrawnColumns(Scene& s) {
  s.frameColumnsKnown = s.depthColumnsKnown = false;
  const int threads = s.workers != nullptr ? s.workers->threads() : 1;
  if (s.tileStates != nullptr)
    for (int t = 0; t < threads; ++t)
      s.tileStates[t].frameKnown = s.tileStates[t].depthKnown = false;
}

void renderFrame(Scene& s, FrameTimes* times) {
  Clock::time_point t = times != nullptr ? Clock::now() : Clock::time_point{};
  const ModeRow& mode = kModes[s.RenderMode % kModeCount];
  const auto drawFace = s.wideRows ? mode.drawFaceWide : mode.drawFace;
  const bool many = s.workers != nullptr && s.workers->threads() > 1;
  // The frame's runs follow each other closely: the helpers wait for the
  // next one awake until the frame is drawn.
  struct Hold {
    Workers* workers;
    explicit Hold(Workers* w) : workers(w) {
      if (workers != nullptr) workers->hold();
    }
    ~Hold() {
      if (workers != nullptr) workers->release();
    }
  } hold(many ? s.workers : nullptr);
  const bool banded = s.bandCount > 1;
  const std::size_t w = s.screenWidth;
  const int height = bandHeight(s);
  // Background and depth fill of view rows top to bottom - 1.
  const auto fillRows = [&](int top, int bottom) {
    bottom = std::min<int>(bottom, s.viewHeight);
    if (top >= bottom) return;
    const std::size_t first = std::size_t(top) * w, count = std::size_t(bottom - top) * w;
    if (s.trailMode == 0) fillCells(s.FrameBuffer.data() + first, count, 0u);
    fillCells(s.DepthBuffer.data() + first, count, mode.depthClear);
  };

  // The trail pass reads the new values of the row above, so it runs alone
  // in row order, before anything is drawn. Bands fill each their rows just
  // before drawing them; a single band fills the whole view here.
  if (s.trailMode != 0) trailPass(s, 1);
  if (!banded) {
    runTasks(s, many ? s.bandCount : 1, [&](int b) {
      fillRows(many ? b * height : 0, many ? (b + 1) * height : s.viewHeight);
    });
  }
  if (times != nullptr) times->clear += secondsSince(t);

  RotationMatrix turn =
      rotationFromAngles(s.rotationAngle[1], s.rotationAngle[0], s.rotationAngle[2]);
  RotationMatrix scaled = turn;
  scaleMatrix(scaled, s.zoom);
  // Ranges of at least 256 vertices (a vertex costs about 20 ns), a few per
  // thread.
  const std::size_t ranges =
      many ? std::clamp<std::size_t>(s.vertexCount / 256, 1, s.workers->threads() * 2u) : 1;
  const std::size_t perRange = (s.vertexCount + ranges - 1) / ranges;
  runTasks(s, int(ranges), [&](int r) {
    const std::size_t first = std::min<std::size_t>(r * perRange, s.vertexCount);
    transformRange(s, turn, scaled, first, std::min<std::size_t>(first + perRange, s.vertexCount),
                   mode.tables);
  });
  if (times != nullptr) times->transform += secondsSince(t);

  const raster::Target view{s.FrameBuffer.data(), s.DepthBuffer.data(), s.screenWidth,
                            s.viewHeight};
  setLineTargetToFrame(s);
  const raster::LineTarget line{s.lineTarget, int32_t(s.linePitch), s.lineTargetCells};
  bool handRows = false;
  if (banded) {
    const int ranges = binRangeCount(s, mode.flatColours);
    const std::size_t perRange = (s.faceCount + ranges - 1) / ranges;
    runTasks(s, ranges, [&](int r) {
      const std::size_t first = std::min<std::size_t>(r * perRange, s.faceCount);
      const std::size_t last = std::min<std::size_t>(first + perRange, s.faceCount);
      if (mode.flatColours) formFaceColours(s, first, last);
      binFaces(s, mode.reachesLowestRow, first, last,
               s.bandRangeCounts.get() + std::size_t(r) * s.bandCount,
               s.rangeColumns.get() + std::size_t(r) * s.bandCount);
    });
    orderBands(s, ranges);
    std::atomic<int64_t> fillNanoseconds{0}, copyNanoseconds{0};
    const auto timed = [&](std::atomic<int64_t>& sum, auto&& step) {
      if (times == nullptr) return step();
      const Clock::time_point start = Clock::now();
      step();
      sum += std::chrono::nanoseconds(Clock::now() - start).count();
    };
    // The depth, and the frame unless the trail reads it back, are drawn
    // in the running thread's tile: its clear stays in the cache, and the
    // write-back streams past it instead of reading every line in first.
    const bool tileFrame = s.trailMode == 0;
    handRows = s.viewRows.take != nullptr && !isProfileSource(s.MeshSource);
    // Where the last frame left the background and the depth clear outside
    // its bands' columns, only the columns either frame drew are written.
    const Columns whole{0, int(w)};
    const bool reuse = s.reuseClearColumns;
    const bool frameKnown = reuse && s.frameColumnsKnown;
    const bool depthKnown = reuse && s.depthColumnsKnown && s.drawnDepthClear == mode.depthClear;
    const bool clientKnown = frameKnown && s.viewRows.holdsLastFrame;
    const bool sideLater = mode.skipsHidden && s.drawsSideLater && s.framesInFaceOrder == 0;
    std::atomic<uint32_t> laterFaces{0}, hiddenLaterFaces{0};
    runTasks(s, s.bandCount, [&](int task, int thread) {
      const int b = s.bandOrder[task];
      Columns now{int(w), 0};
      for (int r = 0; r < ranges; ++r)
        now = hull(now, s.rangeColumns[std::size_t(r) * s.bandCount + b]);
      Columns& drawn = s.bandColumns[b];
      Scene::TileState& state = s.tileStates[thread];
      raster::Target band = view;
      band.bandTop = b * height;
      // The spare rows below the view belong to the last band, which draws
      // in place: nothing clears them, so they keep what they held.
      const bool last = b == s.bandCount - 1;
      band.bandBottom = last ? INT32_MAX : band.bandTop + height;
      raster::LineTarget bandLine = line;
      bandLine.firstCell = std::size_t(band.bandTop) * w;
      if (!last) bandLine.cells = std::size_t(band.bandBottom) * w;
      const bool tiled = !last && band.bandBottom <= int(s.viewHeight);
      const std::size_t first = std::size_t(band.bandTop) * w;
      uint32_t* const tile = s.tiles.get() + std::size_t(thread) * s.tileStride;
      if (tiled) {
        // Cell i of the band's rows is tile[i - first]: the targets are the
        // tile moved back by the band's first cell.
        band.depth = shiftedBack(tile + s.tileCells, first);
        if (tileFrame) band.frame = bandLine.base = shiftedBack(tile, first);
      }
      const auto fill = [&] {
        if (!tiled) {
          fillRows(band.bandTop, band.bandBottom);
          return;
        }
        // The tile's depth is cleared where its last band drew; its frame
        // half was cleared by that band's write-back.
        if (tileFrame && !(reuse && state.frameKnown)) fillColumns(tile, height, w, whole, 0u);
        const bool depthHeld = reuse && state.depthKnown && state.depthClear == mode.depthClear;
        fillColumns(tile + s.tileCells, height, w, depthHeld ? state.columns : whole,
                    mode.depthClear);
      };
      timed(fillNanoseconds, fill);
      const uint16_t* faces = s.bandFaces.get() + std::size_t(b) * kBandFaceCapacity;
      const auto forEachFace = [&](auto&& visit) {
        for (int r = 0; r < ranges; ++r) {
          const uint16_t* slot = faces + std::size_t(r) * perRange;
          for (uint32_t i = 0, n = s.bandRangeCounts[std::size_t(r) * s.bandCount + b]; i < n; ++i)
            visit(slot[i]);
        }
      };
      const auto corners = [&](uint16_t f) {
        const Face& face = s.Faces[f];
        return FaceCorners{s, band, bandLine, f, {face.a, face.b, face.c}};
      };
      const auto draw = [&](uint16_t f) { drawFace(corners(f)); };
      if (sideLater) {
        const auto takes = [&](uint16_t f) {
          return mode.takesFace == nullptr || mode.takesFace(corners(f));
        };
        const LaterSideCount c = drawSideLater(s, band, thread, forEachFace, takes, draw);
        laterFaces += c.later;
        hiddenLaterFaces += c.hidden;
      } else if (mode.skipsHidden) {
        forEachFace([&, hidden = HiddenFaces(s, band)](uint16_t f) mutable {
          if (!hidden(s.Faces[f])) draw(f);
        });
      } else {
        forEachFace(draw);
      }
      if (handRows) {
        const Columns copied = tiled && clientKnown ? hull(drawn, now) : whole;
        timed(copyNanoseconds, [&] {
          s.viewRows.take(s.viewRows.context, s, band.frame, band.bandTop,
                          std::min(band.bandBottom, int(s.viewHeight)), copied.left, copied.right);
        });
      }
      if (tiled) {
        timed(fillNanoseconds, [&] {
          const Columns changed = hull(drawn, now);
          // The frame half is cleared as it goes out: this band drew only
          // inside `now`, so the whole half then holds the background.
          if (tileFrame)
            streamColumns<true>(s.FrameBuffer.data() + first, tile, height, w,
                                frameKnown ? changed : whole, 0u);
          if (s.keepDepth)
            streamColumns(s.DepthBuffer.data() + first, tile + s.tileCells, height, w,
                          depthKnown ? changed : whole);
          _mm_sfence();  // the streamed cells are seen before the band counts as done
        });
        state = {now, tileFrame, true, mode.depthClear};
      }
      drawn = tiled ? now : whole;
    });
    if (sideLater) {
      learnLaterSide(s, laterFaces.load(), hiddenLaterFaces.load());
    } else if (s.framesInFaceOrder > 0) {
      --s.framesInFaceOrder;
    }
    s.frameColumnsKnown = tileFrame && !isProfileSource(s.MeshSource);
    s.depthColumnsKnown = s.keepDepth;
    s.drawnDepthClear = mode.depthClear;
    if (times != nullptr) {
      // The fills, write-backs and copies ran inside the bands: their share
      // of the wall time is their sum over the threads that ran the bands.
      const int threads = std::min(s.bandCount, many ? s.workers->threads() : 1);
      const double fill = double(fillNanoseconds.load()) * 1e-9 / threads;
      const double copy = double(copyNanoseconds.load()) * 1e-9 / threads;
      times->clear += fill;
      times->copy += copy;
      times->faces -= fill + copy;
    }
  } else {
    forgetDrawnColumns(s);
    if (mode.flatColours) formFaceColours(s, 0, s.faceCount);
    const auto drawFaces = [&](auto&& hidden) {
      for (std::size_t f = 0; f < s.faceCount; ++f) {
        const Face& face = s.Faces[f];
        if (hidden(face)) continue;
        drawFace(FaceCorners{s, view, line, uint16_t(f), {face.a, face.b, face.c}});
      }
    };
    if (mode.skipsHidden) {
      drawFaces(HiddenFaces(s, view));
    } else {
      drawFaces([](const Face&) { return false; });
    }
  }
  s.viewRowsTaken = handRows;
  if (isProfileSource(s.MeshSource)) editorOutline(s);
  if (times != nullptr) times->faces += secondsSince(t);
}

}  // namespace orlesk
