// The edges of a described triangle (filler_description.h) walked row by
// row, in two stages with a record each:
//
// - `setUpTriangle`: the corners sorted by y, the quick rejection, the
//   accumulators at the upper and middle corner and the per-row slopes of
//   the three edges, all in a `TriangleSetup`. It holds nothing of a band,
//   so one set-up serves every band the face crosses.
// - `walkTriangle`: the rows ya to yc - 1 of a set-up, each handed to the
//   span as a `RowSpan`: the row and both edges' accumulators on it, the
//   long edge a->c first, the short edge a->b above b and b->c from b on.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "raster/filler_description.h"
#include "raster/fixed_point.h"

namespace orlesk::raster {

// x and the attributes of one edge: used both for the accumulators and for
// their per-row slopes.
template <Path P, class D>
struct Edge {
  int32_t x;
  RowValues<P, D> value;

  Edge() = default;
  Edge(int32_t x, const RowValues<P, D>& value) : x(x), value(value) {}
  // Copied member by member: a copy of the whole record would load x's
  // 16-byte slot in one piece just after x was stored alone, and such a
  // load waits for the store to reach the cache.
  Edge(const Edge& e) requires kInOneRegister<P, D> : x(e.x), value(e.value) {}
  Edge& operator=(const Edge& e) requires kInOneRegister<P, D> {
    x = e.x;
    value = e.value;
    return *this;
  }
  Edge(const Edge&) = default;
  Edge& operator=(const Edge&) = default;
};

// One row as the walk hands it to the span: the accumulators stand at row
// y; the span takes from them what its rules say.
template <Path P, class D>
struct RowSpan {
  int y;
  Edge<P, D> longEdge, shortEdge;
};

template <Path P, class D>
struct TriangleSetup {
  int ya, yb, yc;         // the corners' rows, upper to lower
  Edge<P, D> atA, atB;    // accumulators at the upper and the middle corner
  Edge<P, D> ac, ab, bc;  // per-row slopes of the long and the two short edges
};

namespace edge_detail {

template <EdgeSlope Rule>
inline int32_t slopeFor(int32_t start, int32_t end, const Divisor& dy) {
  if constexpr (Rule == EdgeSlope::Exact) {
    return fixedSlope(start, end, dy);
  } else if constexpr (Rule == EdgeSlope::Reciprocal255) {
    return reciprocalSlope255(start, end, dy);
  } else {
    return quotientSlope255(start, end, dy);
  }
}

template <EdgeSlope>
inline float slopeFor(float start, float end, const Divisor& dy) {
  const int32_t rows = dy;
  return rows == 0 ? 0.0f : float((double(end) - double(start)) / rows);
}

constexpr int32_t enter(int32_t v) { return toFixed(v); }
constexpr float enter(float v) { return v; }

template <Path P, class D>
[[gnu::always_inline]] inline Edge<P, D> edgeStart(const Corner<D>& c) {
  Edge<P, D> e{toFixed(c.x), RowValues<P, D>{}};
  if constexpr (kInOneRegister<P, D>) {
    e.value = _mm_slli_epi32(registerOf<D>(c.value), kFractionBits);
  } else {
    forEachAttribute<kAttributeCount<D>>([&](std::size_t i) { e.value[i] = enter(c.value[i]); });
  }
  return e;
}

template <Path P, class D>
[[gnu::always_inline]] inline Edge<P, D> edgeSlopes(const Corner<D>& from, const Corner<D>& to) {
  const Divisor dy(int32_t(to.y) - from.y);
  Edge<P, D> s{slopeFor<D::kXSlope>(int32_t(from.x), int32_t(to.x), dy), RowValues<P, D>{}};
  constexpr bool allExact = std::ranges::all_of(
      D::kAttributes, [](const Attribute& a) { return a.edge == EdgeSlope::Exact; });
  if constexpr (kInOneRegister<P, D> && allExact) {
    // fixedSlope of all values at once: the inputs' 16-bit differences are
    // taken in the top halves of the lanes, then shifted down to * 256.
    const auto top16 = [](const Values<D>& v) { return _mm_slli_epi32(registerOf<D>(v), 16); };
    const __m128i difference = _mm_srai_epi32(_mm_sub_epi32(top16(to.value), top16(from.value)), 8);
    s.value = dy.divide4(difference);
  } else {
    Values<D> slope;
    forEachAttribute<kAttributeCount<D>>([&](auto i) {
      constexpr EdgeSlope rule = D::kAttributes[decltype(i)::value].edge;
      slope[i] = slopeFor<rule>(from.value[i], to.value[i], dy);
    });
    if constexpr (kInOneRegister<P, D>) {
      s.value = registerOf<D>(slope);
    } else {
      s.value = slope;
    }
  }
  return s;
}

// A value moved down `rows` rows: in fixed point the same as adding its
// slope that many times, since 32-bit sums and products wrap alike; in
// single precision every row's sum is rounded, so the rows are added one
// by one.
inline int32_t advanced(int32_t v, int32_t slope, int32_t rows) {
  return wrapAdd(v, wrapMul(slope, rows));
}
inline float advanced(float v, float slope, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) v += slope;
  return v;
}

template <Path P, class D>
[[gnu::always_inline]] inline void advance(Edge<P, D>& e, const Edge<P, D>& slope, int32_t rows) {
  e.x = advanced(e.x, slope.x, rows);
  if constexpr (kInOneRegister<P, D>) {
    e.value = _mm_add_epi32(e.value, wrapMul4(slope.value, rows));
  } else {
    forEachAttribute<kAttributeCount<D>>(
        [&](std::size_t i) { e.value[i] = advanced(e.value[i], slope.value[i], rows); });
  }
}

// One row down: the slope added once.
template <Path P, class D>
[[gnu::always_inline]] inline void nextRow(Edge<P, D>& e, const Edge<P, D>& slope) {
  if constexpr (kInOneRegister<P, D>) {
    e.x = wrapAdd(e.x, slope.x);
    e.value = _mm_add_epi32(e.value, slope.value);
  } else {
    advance(e, slope, 1);
  }
}

// The reference walk of rows y0 to y1 - 1 from accumulators standing at
// row y0: every row, in or out of the view.
template <Path P, class D, class Span>
void walkEveryRow(int y0, int y1, Edge<P, D>& longEdge, const Edge<P, D>& longSlope,
                  Edge<P, D>& shortEdge, const Edge<P, D>& shortSlope, Span& span) {
  for (int y = y0; y < y1; ++y) {
    span(RowSpan<P, D>{y, longEdge, shortEdge});
    nextRow(longEdge, longSlope);
    nextRow(shortEdge, shortSlope);
  }
}

// The fast walk: the rows from `top` to `bottom` - 1 only, as the span
// would discard the others. The rows above `top` are stepped over in one
// move, and both halves go through one loop whose short edge turns to b->c
// at row yb: a face's row counts are as good as random, and the turn costs
// one mispredicted branch where the end of a loop and a call for each half
// cost more. (A select in place of the branch chains every row's short
// edge to the row test, and is slower still.)
template <Path P, class D, class Span>
void walkViewRows(const TriangleSetup<P, D>& s, int top, int bottom, Span& span) {
  // The accumulators and the long edge's slope are walked as locals:
  // through references every store to the frame, which may alias them,
  // would reload them. A copy of the span and what it holds keeps the
  // filler and the target in registers.
  Edge<P, D> l = s.atA, sh = s.atA, shortSlope = s.ab;
  int y = s.ya;
  if (y < top) {
    // The set-up leaves only faces that reach below `top`.
    advance(l, s.ac, top - y);
    if (top <= s.yb) {
      advance(sh, s.ab, top - y);
    } else {
      sh = s.atB;
      advance(sh, s.bc, top - s.yb);
      shortSlope = s.bc;
    }
    y = top;
  }
  const Edge<P, D> longSlope(s.ac);
  const int yb = s.yb, end = std::min(s.yc, bottom);
  Span draw = span;
  for (; y < end; ++y) {
    if (y == yb) {
      sh = s.atB;
      shortSlope = s.bc;
    }
    draw(RowSpan<P, D>{y, l, sh});
    nextRow(l, longSlope);
    nextRow(sh, shortSlope);
  }
}

}  // namespace edge_detail

// Sorts the corners by y with the fixed swap loop (corners of equal y are
// never swapped, so they keep the face's order) and forms the edges.
// Returns false for a face wholly left of or above the view, and on the
// fast path for one with no row from `top` to `bottom` - 1; the set-up
// itself does not depend on those.
template <Path P, class D>
[[gnu::always_inline]] inline bool setUpTriangle(const std::array<Corner<D>, 3>& c, int top,
                                                 int bottom, TriangleSetup<P, D>& s) {
  int i0 = 0, i1 = 1, i2 = 2;
  for (;;) {
    if (c[i0].y > c[i1].y) std::swap(i0, i1);
    if (c[i1].y > c[i2].y) {
      std::swap(i1, i2);
      continue;
    }
    break;
  }
  const Corner<D>& a = c[i0];
  const Corner<D>& b = c[i1];
  const Corner<D>& cc = c[i2];
  if ((a.x < 0 && b.x < 0 && cc.x < 0) || (a.y < 0 && b.y < 0 && cc.y < 0)) return false;
  if (P != Path::Reference && (cc.y <= top || a.y >= bottom)) return false;
  using namespace edge_detail;
  s.ya = a.y;
  s.yb = b.y;
  s.yc = cc.y;
  s.ab = edgeSlopes<P>(a, b);
  s.ac = edgeSlopes<P>(a, cc);
  s.bc = edgeSlopes<P>(b, cc);
  s.atA = edgeStart<P>(a);
  s.atB = edgeStart<P>(b);
  return true;
}

// Calls span(row) for the rows ya to yc - 1 of a set-up; the fast path
// only for those from `top` to `bottom` - 1.
template <Path P, class D, class Span>
void walkTriangle(const TriangleSetup<P, D>& s, int top, int bottom, Span& span) {
  if constexpr (P == Path::Reference) {
    Edge<P, D> longEdge = s.atA, shortEdge = s.atA;
    edge_detail::walkEveryRow(s.ya, s.yb, longEdge, s.ac, shortEdge, s.ab, span);
    shortEdge = s.atB;
    edge_detail::walkEveryRow(s.yb, s.yc, longEdge, s.ac, shortEdge, s.bc, span);
  } else {
    edge_detail::walkViewRows(s, top, bottom, span);
  }
}

}  // namespace orlesk::raster
