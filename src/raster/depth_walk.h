// The depth that the flat, Gouraud, textured, bump, Gouraud and texture and
// double textured fillers give each pixel of a face, without drawing it.
// Those fillers share their rules for x and depth (`kWithinCorners`), so one
// walk of the corners' x, y and z alone meets every cell they would reach,
// with the depth they would test there, inside the target's view and band.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "raster/edge_walk.h"
#include "raster/filler_description.h"
#include "raster/fixed_point.h"

namespace orlesk::raster {

// Depth and nothing else, by the served fillers' rules.
struct DepthOnly : FixedPointFiller {
  static constexpr std::array kAttributes{Attribute{}};
};
static_assert(kWithinCorners<DepthOnly>);

// Calls row(y, x, xR, z, step, cells) for each row the face would test:
// cells x to xR - 1 of `cells`, view row y, the depth z at x growing by
// step a cell (wrapping like the fillers' sums).
template <class Row>
void forEachDepthRow(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1,
                     int16_t z2, const Target& t, Row&& row) {
  using D = DepthOnly;
  constexpr Path P = Path::Fast;
  const std::array<Corner<D>, 3> corners{corner<D>(p0, {z0}), corner<D>(p1, {z1}),
                                         corner<D>(p2, {z2})};
  const int top = std::max(t.bandTop, 0);
  const int bottom = std::min(t.viewHeight, t.bandBottom);
  TriangleSetup<P, D> setup;
  if (!setUpTriangle(corners, top, bottom, setup)) return;
  // The span's rules for a row of whole ends: the ends' integer parts as
  // 16-bit columns, the step truncated over the unclipped row, an exact
  // left clip. (A row two wide halves its difference, which truncates
  // alike; a row one wide takes its start.)
  auto span = [&](const RowSpan<P, D>& r) {
    const int longX = int16_t(integerPart(r.longEdge.x));
    const int shortX = int16_t(integerPart(r.shortEdge.x));
    if (longX == shortX) return;
    const bool longIsLeft = longX < shortX;
    const int leftX = longIsLeft ? longX : shortX, rightX = longIsLeft ? shortX : longX;
    if (leftX >= t.width || rightX <= 0) return;
    const int32_t zLeft = (longIsLeft ? r.longEdge : r.shortEdge).value[0];
    const int32_t zRight = (longIsLeft ? r.shortEdge : r.longEdge).value[0];
    const int32_t width = rightX - leftX;
    const int32_t step = width == 1 ? 0 : divideTruncating(wrapSub(zRight, zLeft), width);
    int32_t z = zLeft;
    int x = leftX;
    if (x < 0) {
      z = wrapAdd(z, wrapMul(step, -x));
      x = 0;
    }
    row(r.y, x, std::min<int>(rightX, t.width), z, step,
        t.depth + std::size_t(r.y) * std::size_t(t.width));
  };
  walkTriangle(setup, top, bottom, span);
}

// Calls visit(x, y, z, cell) for each cell the face would test, in the
// fillers' order, with its 24.8 depth z and the depth cell itself.
template <class Visit>
void forEachDepth(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1,
                  int16_t z2, const Target& t, Visit&& visit) {
  forEachDepthRow(p0, p1, p2, z0, z1, z2, t,
                  [&](int y, int x, int xR, int32_t z, int32_t step, uint32_t* cells) {
                    for (; x < xR; ++x, z = wrapAdd(z, step)) visit(x, y, z, cells[x]);
                  });
}

// What the cells a face would test hold against the depths it gives them:
// some a farther depth (its fill would draw there), some the very same (a
// tie). Four cells at a time, the rest one by one.
struct DepthsMet {
  bool draws, ties;
};
inline DepthsMet meetDepths(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1,
                            int16_t z2, const Target& t) {
  __m128i equal = _mm_setzero_si128(), farther = _mm_setzero_si128();
  DepthsMet met{false, false};
  forEachDepthRow(
      p0, p1, p2, z0, z1, z2, t,
      [&](int, int x, int xR, int32_t z, int32_t step, const uint32_t* cells) {
        if (x + 4 <= xR) {
          __m128i lanes = _mm_setr_epi32(z, wrapAdd(z, step), wrapAdd(z, wrapMul(step, 2)),
                                         wrapAdd(z, wrapMul(step, 3)));
          const __m128i step4 = _mm_set1_epi32(wrapMul(step, 4));
          for (; x + 4 <= xR; x += 4) {
            const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + x));
            equal = _mm_or_si128(equal, _mm_cmpeq_epi32(lanes, stored));
            farther = _mm_or_si128(farther, _mm_cmplt_epi32(lanes, stored));
            lanes = _mm_add_epi32(lanes, step4);
          }
          z = _mm_cvtsi128_si32(lanes);
        }
        for (; x < xR; ++x, z = wrapAdd(z, step)) {
          met.ties |= z == int32_t(cells[x]);
          met.draws |= nearer(z, cells[x]);
        }
      });
  met.ties |= _mm_movemask_epi8(equal) != 0;
  met.draws |= _mm_movemask_epi8(farther) != 0;
  return met;
}

}  // namespace orlesk::raster
