// The walk shared by the depth-tested lines: acceptance, the direction of
// the line, its start and length, the pixel positions along the major axis
// and the depth test. A line only describes itself:
//
//   struct Gouraud {
//     uint32_t shade(const LineValues& v) const;  // the plain per-pixel rule
//     uint32_t shadeLanes(__m128i lanes) const;   // the same from packed lanes
//   };
//
// Every line carries four 24.8 values, the depth in the last lane; a line
// that needs fewer leaves the others at 0. The fast path advances all four
// as the lanes of one SSE2 value, one addition per pixel, and the positions
// by their 24.8 slopes; the reference path forms each pixel's position by
// its direction's own formula and each value as start + i * delta. Tests
// hold the one to the other.
//
// Nothing here is global, and the line writes only pixels between its ends
// that lie in the target's band.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "raster/fillers.h"
#include "raster/fixed_point.h"

namespace orlesk::raster {

using LineValues = std::array<int32_t, 4>;
inline constexpr std::size_t kLineDepthLane = 3;

// One end of a line: its pixel and the integer inputs of its values (16-bit
// depth, channels or map coordinates), entering 24.8 as value * 256.
struct LineEnd {
  int16_t x, y;
  LineValues value;
};

enum class LineDirection { Vertical, Horizontal, Diagonal, Steep, Shallow };

// Tested in this order, so that a line with dx = 0 is vertical and one with
// dy = 0 horizontal before their lengths are compared.
inline LineDirection lineDirection(int32_t dx, int32_t dy) {
  if (dx == 0) return LineDirection::Vertical;
  if (dy == 0) return LineDirection::Horizontal;
  if (std::abs(dx) == std::abs(dy)) return LineDirection::Diagonal;
  if (std::abs(dx) < std::abs(dy)) return LineDirection::Steep;
  return LineDirection::Shallow;
}

// Along x: the start is the end with the smaller x and there is one pixel
// per column; otherwise the smaller y and one pixel per row.
inline bool walksAlongX(LineDirection d) {
  return d != LineDirection::Vertical && d != LineDirection::Steep;
}

namespace line_detail {

template <class D>
void referencePixels(const D& d, LineDirection dir, const LineEnd& s, const LineEnd& e, int32_t n,
                     const LineValues& start, const LineValues& delta, const Target& t) {
  const int32_t sx = fixedSlope(s.x, e.x, n), sy = fixedSlope(s.y, e.y, n);
  for (int32_t i = 0; i < n; ++i) {
    int32_t x = s.x, y = s.y;
    switch (dir) {
      case LineDirection::Horizontal:
        x += i;
        break;
      case LineDirection::Vertical:
        y += i;
        break;
      case LineDirection::Diagonal:
        x += i;
        y += e.y > s.y ? i : -i;
        break;
      case LineDirection::Steep:
        x = integerPart(toFixed(s.x) + i * sx);
        y += i;
        break;
      case LineDirection::Shallow:
        x += i;
        y = integerPart(toFixed(s.y) + i * sy);
        break;
    }
    LineValues v;
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = wrapAdd(start[k], wrapMul(delta[k], i));
    const std::size_t at = std::size_t(y) * std::size_t(t.width) + std::size_t(x);
    if (t.ownsCell(at) && nearer(v[kLineDepthLane], t.depth[at])) {
      t.frame[at] = d.shade(v);
      t.depth[at] = uint32_t(v[kLineDepthLane]);
    }
  }
}

// Every direction's positions are start * 256 + i * slope with the slope
// ((end - start) * 256) / n of each axis: along the major axis that slope
// is exactly 256, across a horizontal or vertical line 0, across a diagonal
// one +-256, so one pair of accumulators serves all five cases.
template <class D>
void fastPixels(const D& d, const LineEnd& s, const LineEnd& e, int32_t n, const LineValues& start,
                const LineValues& delta, const Target& t) {
  const int32_t sx = fixedSlope(s.x, e.x, n), sy = fixedSlope(s.y, e.y, n);
  int32_t x = toFixed(s.x), y = toFixed(s.y);
  __m128i lanes = _mm_setr_epi32(start[0], start[1], start[2], start[3]);
  const __m128i step = _mm_setr_epi32(delta[0], delta[1], delta[2], delta[3]);
  for (int32_t i = 0; i < n; ++i) {
    const std::size_t at =
        std::size_t(integerPart(y)) * std::size_t(t.width) + std::size_t(integerPart(x));
    const int32_t z = _mm_cvtsi128_si32(_mm_shuffle_epi32(lanes, _MM_SHUFFLE(3, 3, 3, 3)));
    if (t.ownsCell(at) && nearer(z, t.depth[at])) {
      t.frame[at] = d.shadeLanes(lanes);
      t.depth[at] = uint32_t(z);
    }
    x += sx;
    y += sy;
    lanes = _mm_add_epi32(lanes, step);
  }
}

}  // namespace line_detail

// Draws the line from a to b, b itself excluded, whichever end comes first.
// Only the positions decide acceptance: both ends must lie within columns
// 0 to width and rows 0 to viewHeight, the bounds included; a line on the
// bound writes into the next row's first cell or the first spare row, so
// the buffers need one row of storage below the view. Depth plays no part
// in it: a negative z is drawn.
template <Path P, class D>
void walkLine(const D& d, const LineEnd& a, const LineEnd& b, const Target& t) {
  const auto outside = [&](const LineEnd& p) {
    return p.x < 0 || p.y < 0 || p.x > t.width || p.y > t.viewHeight;
  };
  if (outside(a) || outside(b)) return;
  const int32_t dx = int32_t(b.x) - a.x, dy = int32_t(b.y) - a.y;
  if (dx == 0 && dy == 0) return;
  const LineDirection dir = lineDirection(dx, dy);
  const bool alongX = walksAlongX(dir);
  const bool aFirst = alongX ? dx > 0 : dy > 0;
  const LineEnd& s = aFirst ? a : b;
  const LineEnd& e = aFirst ? b : a;
  const int32_t n = std::abs(alongX ? dx : dy);

  LineValues start, delta;
  for (std::size_t k = 0; k < start.size(); ++k) {
    start[k] = toFixed(s.value[k]);
    delta[k] = fixedSlope(s.value[k], e.value[k], n);
  }
  if constexpr (P == Path::Reference) {
    line_detail::referencePixels(d, dir, s, e, n, start, delta, t);
  } else {
    line_detail::fastPixels(d, s, e, n, start, delta, t);
  }
}

}  // namespace orlesk::raster
