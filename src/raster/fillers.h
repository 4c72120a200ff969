// The fillers behind the drawing modes. A filler never sees the scene store:
// it gets its corners, its maps and a target, and keeps nothing between
// calls, so that several threads could later each own a band of rows.
//
// Each filler and depth-tested line comes in two paths with the same
// arguments and the same results bit for bit: the fast one the modes draw
// with, and the reference one, the plain per-pixel rule on every row, which
// the tests hold the fast one to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orlesk::raster {

// Wide is the fast path built for processors with 256-bit integer lanes,
// whose rows of eight pixels or more go eight a group: the same pixels.
// Only the flat, Gouraud and textured fillers have it: the others were
// slower built so.
enum class Path { Fast, Reference, Wide };

// Whether this processor and its system run the wide path.
bool wideLanesAvailable();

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
// single-precision bit patterns in the float-depth mode. A filler writes
// only the cells of rows bandTop to bandBottom - 1, so that threads owning
// disjoint bands may draw at once; a line's pixel at x = width is a cell of
// the next row.
struct Target {
  uint32_t* frame;
  uint32_t* depth;
  int width;
  int viewHeight;
  int bandTop = 0;
  int bandBottom = INT32_MAX;

  bool ownsCell(std::size_t cell) const {
    return cell >= std::size_t(bandTop) * std::size_t(width) &&
           cell < std::size_t(bandBottom) * std::size_t(width);
  }
};

// One Gouraud corner: channels 0 to 255 and the 16-bit depth.
struct ColourCorner {
  uint16_t b, g, r;
  int16_t z;
};

// 512 x 512 maps of 32-bit texels, row-major.
using Map = const uint32_t*;

// 512 x 512 heights of the bump map, row-major.
using HeightMap = const uint8_t*;

template <Path P = Path::Fast>
void fillFlatTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1,
                      int16_t z2, uint32_t colour, const Target& target);

template <Path P = Path::Fast>
void fillGouraudTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, ColourCorner c0,
                         ColourCorner c1, ColourCorner c2, const Target& target);

// The textured filler draws a face only when all its coordinates lie in
// the map, u and v 0 to 511: it drops any other whole, wrapping nothing.
constexpr bool coordinatesInMap(CoordPair t0, CoordPair t1, CoordPair t2) {
  const auto in = [](CoordPair t) {
    const int16_t u = int16_t(t & 0xFFFF), v = int16_t(t >> 16);
    return u >= 0 && v >= 0 && u < 512 && v < 512;
  };
  return in(t0) && in(t1) && in(t2);
}

template <Path P = Path::Fast>
void fillTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0,
                          CoordPair t1, CoordPair t2, int16_t z0, int16_t z1, int16_t z2, Map map,
                          const Target& target);

// Environment texels at the corners' environment pairs (e: column low, row
// high), tilted per pixel by the bump map's slopes at the texture pairs t.
template <Path P = Path::Fast>
void fillBumpTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0, CoordPair t1,
                      CoordPair t2, CoordPair e0, CoordPair e1, CoordPair e2, int16_t z0,
                      int16_t z1, int16_t z2, Map env, HeightMap bump, const Target& target);

// The texture times the Gouraud colour of the corners, byte by byte.
template <Path P = Path::Fast>
void fillGouraudTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, ColourCorner c0,
                                 ColourCorner c1, ColourCorner c2, CoordPair t0, CoordPair t1,
                                 CoordPair t2, Map texture, const Target& target);

// The texture at the pairs t times the environment map at the pairs e.
template <Path P = Path::Fast>
void fillDoubleTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0,
                                CoordPair t1, CoordPair t2, CoordPair e0, CoordPair e1,
                                CoordPair e2, int16_t z0, int16_t z1, int16_t z2, Map env,
                                Map texture, const Target& target);

// The bump-tilted environment texel (pairs b into the bump map) times the
// texture at the pairs c.
template <Path P = Path::Fast>
void fillBumpTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair b0,
                              CoordPair b1, CoordPair b2, CoordPair e0, CoordPair e1, CoordPair e2,
                              int16_t z0, int16_t z1, int16_t z2, Map texture, CoordPair c0,
                              CoordPair c1, CoordPair c2, Map env, HeightMap bump,
                              const Target& target);

// How a face meets a cell of the depth it would write: drawn in face order
// it loses the tie, as only a strictly nearer depth passes; drawn ahead of
// a face that came before it, the tie may be its own.
enum class Ties { Lose, MayWin };

// Whether a triangle of the flat, Gouraud, textured, bump, Gouraud and
// texture or double textured filler would leave the target as it is, known
// from its corners alone: every cell of the box they span, within the view
// and the band, already holds a depth no farther than the nearest corner's
// (strictly nearer, where ties may be the face's). Those fillers write
// nothing outside that box and no nearer depth. False means only that the
// face may show.
template <Path P = Path::Fast>
bool hiddenBehindDepth(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1,
                       int16_t z2, const Target& target, Ties ties = Ties::Lose);

// The flat triangle against single-precision depth cells.
template <Path P = Path::Fast>
void fillFlatTriangleFloatDepth(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, float z0, float z1,
                                float z2, uint32_t colour, const Target& target);

// The buffer a plain line draws into: pixels from `base`, `pitch` per row.
// Runs are cut to the cells firstCell to cells - 1, so a line can never
// write outside the buffer whatever its ends, and a thread that owns the
// rows of those cells writes no other.
struct LineTarget {
  uint32_t* base;
  int32_t pitch;
  std::size_t cells;
  std::size_t firstCell = 0;
};

inline constexpr uint32_t kLineColour = 0x0000FF00;

// One-colour line without depth: every row from the upper end to the lower
// end, both included, gets one horizontal run.
void drawLine(const LineTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// count = |xb - xa| pixels from the smaller x, or the single pixel when the
// ends coincide.
void drawRun(const LineTarget& target, int32_t xa, int32_t xb, int32_t y);

// The depth-tested lines draw from one end towards the other along their
// major axis, the far end excluded; the result does not depend on which end
// comes first. Both ends must lie within columns 0 to width and rows 0 to
// viewHeight, bounds included, or nothing is drawn: a line on the bound
// writes into the next row's first cell or the first row below the view,
// so the buffers need that one row of spare storage.

// Channels and depth interpolated; pixels B, G, R with a fourth byte of 0.
template <Path P = Path::Fast>
void drawGouraudLine(ScreenPoint p0, ColourCorner c0, ScreenPoint p1, ColourCorner c1,
                     const Target& target);

// Texels of `map` at the interpolated coordinates, fourth byte included;
// the index is masked to the map, so any coordinates stay inside it.
template <Path P = Path::Fast>
void drawTexturedLine(ScreenPoint p0, CoordPair t0, int16_t z0, ScreenPoint p1, CoordPair t1,
                      int16_t z1, Map map, const Target& target);

}  // namespace orlesk::raster
