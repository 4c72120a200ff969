// The fillers behind the drawing modes. A filler never sees the scene store:
// it gets its corners, its maps and a target, and keeps nothing between
// calls, so that several threads could later each own a band of rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orlesk::raster {

// A projected corner: x (signed 16-bit) in the high half, y (signed 16-bit,
// downwards) in the low half.
using ScreenPoint = uint32_t;

constexpr ScreenPoint makeScreenPoint(int16_t x, int16_t y) {
  return (uint32_t(uint16_t(x)) << 16) | uint16_t(y);
}
constexpr int16_t pointX(ScreenPoint p) { return int16_t(uint16_t(p >> 16)); }
constexpr int16_t pointY(ScreenPoint p) { return int16_t(uint16_t(p)); }

// A pair of map coordinates in one word: u (column) low, v (row) high.
using CoordPair = uint32_t;

constexpr CoordPair makeCoordPair(uint16_t u, uint16_t v) { return (uint32_t(v) << 16) | u; }

// Where a filler draws: frame and depth share the row pitch `width`; rows
// 0 to viewHeight - 1 are the view. Depth cells hold signed 24.8 values, or
// single-precision bit patterns in the float-depth mode. A triangle filler
// draws only the rows bandTop to bandBottom - 1 of the view, so that
// threads owning disjoint bands may draw at once.
struct Target {
  uint32_t* frame;
  uint32_t* depth;
  int width;
  int viewHeight;
  int bandTop = 0;
  int bandBottom = INT32_MAX;
};

// One Gouraud corner: channels 0 to 255 and the 16-bit depth.
struct ColourCorner {
  uint16_t b, g, r;
  int16_t z;
};

// 512 x 512 maps of 32-bit texels, row-major.
using Map = const uint32_t*;

void fillFlatTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1,
                      int16_t z2, uint32_t colour, const Target& target);

void fillGouraudTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, ColourCorner c0,
                         ColourCorner c1, ColourCorner c2, const Target& target);

void fillTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0,
                          CoordPair t1, CoordPair t2, int16_t z0, int16_t z1, int16_t z2, Map map,
                          const Target& target);

// The buffer a plain line draws into: `cells` pixels from `base`, `pitch`
// pixels per row. Runs are cut at the buffer's first and last cells, so a
// line can never write outside it whatever its ends.
struct LineTarget {
  uint32_t* base;
  int32_t pitch;
  std::size_t cells;
};

inline constexpr uint32_t kLineColour = 0x0000FF00;

// One-colour line without depth: every row from the upper end to the lower
// end, both included, gets one horizontal run.
void drawLine(const LineTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// count = |xb - xa| pixels from the smaller x, or the single pixel when the
// ends coincide.
void drawRun(const LineTarget& target, int32_t xa, int32_t xb, int32_t y);

}  // namespace orlesk::raster
