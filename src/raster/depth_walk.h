// The depth that the flat, Gouraud, textured, bump, Gouraud and texture and
// double textured fillers give each pixel of a face, without drawing it.
// Those fillers share their rules for x and depth (`kWithinCorners`), so one
// walk of the corners' x, y and z alone meets every cell they would reach,
// with the depth they would test there, inside the target's view and band.
#pragma once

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

// Calls visit(x, y, z, cell) for each cell the face would test, in the
// fillers' order, with its 24.8 depth z and the depth cell itself.
template <class Visit>
void forEachDepth(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1,
                  int16_t z2, const Target& t, Visit&& visit) {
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
  auto span = [&](const RowSpan<P, D>& row) {
    const int longX = int16_t(integerPart(row.longEdge.x));
    const int shortX = int16_t(integerPart(row.shortEdge.x));
    if (longX == shortX) return;
    const bool longIsLeft = longX < shortX;
    const int leftX = longIsLeft ? longX : shortX, rightX = longIsLeft ? shortX : longX;
    if (leftX >= t.width || rightX <= 0) return;
    const int32_t zLeft = (longIsLeft ? row.longEdge : row.shortEdge).value[0];
    const int32_t zRight = (longIsLeft ? row.shortEdge : row.longEdge).value[0];
    const int32_t width = rightX - leftX;
    const int32_t step = width == 1 ? 0 : divideTruncating(wrapSub(zRight, zLeft), width);
    int32_t z = zLeft;
    int x = leftX;
    if (x < 0) {
      z = wrapAdd(z, wrapMul(step, -x));
      x = 0;
    }
    const int xR = std::min<int>(rightX, t.width);
    uint32_t* const cells = t.depth + std::size_t(row.y) * std::size_t(t.width);
    for (; x < xR; ++x, z = wrapAdd(z, step)) visit(x, row.y, z, cells[x]);
  };
  walkTriangle(setup, top, bottom, span);
}

}  // namespace orlesk::raster
