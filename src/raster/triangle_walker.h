// The triangle walk shared by every filler: corner sort, quick rejection,
// edge slopes, the row walk, span clipping, the depth test and the groups
// of four. A filler only describes itself:
//
//   struct Flat : FixedPointFiller {
//     static constexpr std::array kAttributes{Attribute{}};  // z, and nothing else
//     uint32_t colour;
//     uint32_t shade(const auto& values) const { return colour; }
//   };
//
// - `Value`: the type every attribute is carried in: 24.8 in int32_t, or
//   single precision for the float-depth filler (`FloatDepthFiller`).
// - `kAttributes`: one rule per carried attribute, depth first; each rule
//   says how its edge slopes are formed, what a row receives from an edge,
//   how the row step is formed and how a left clip moves its start.
// - `kXSlope`: how the edges form the slope of x.
// - `kGrouping`: groups of four then a tail, or one pixel at a time.
// - `shade(values)`: the colour of a pixel that passed the depth test, from
//   its attribute values; optionally `shade4(lanes)`, the same for a group
//   of four as SSE2 lanes (without it the group shades lane by lane; a
//   float `Value` always needs it).
//
// Single-precision depth is a float `Value`: the few arithmetic helpers
// have float overloads, and its groups of four follow their own lane rule
// (the grouping shows in single precision), all without touching the walk.
//
// Nothing here is global: lanes and four-pixel steps live in the span's
// locals, so threads that own disjoint bands of rows may draw at once.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "raster/fillers.h"
#include "raster/fixed_point.h"

namespace orlesk::raster {

// How an edge forms the per-row slope of a value.
enum class EdgeSlope {
  Exact,  // ((end - start) * 256) / dy, 16-bit difference, truncated
  // (end - start) * float(255 * float(1 / dy)), 16-bit difference, rounded:
  // 255/256 of Exact.
  Reciprocal255,
  // float(end - start) / float(dy / 255), 32-bit difference, rounded: also
  // 255/256 of Exact, x included where the filler says so.
  Quotient255,
};

// What a row receives from an edge accumulator.
enum class RowEnd {
  Whole,        // the 24.8 value as it stands
  IntegerPart,  // its integer part (16 bits); the row re-enters it * 256
};

// How the per-pixel step is formed from the ends of a row n pixels wide.
enum class RowStep {
  Truncated,  // whole ends: (R - L) / n; integer ends: ((R - L) * 256) / n
  Rounded,    // whole ends: float(R - L) / float(n), to the nearest integer
};

// How the start value moves when a row is clipped m pixels at the left.
enum class LeftClip {
  Exact,       // start + step * m
  WholeUnits,  // integer start + ((step * m) >> 8): it stays a whole number
};

struct Attribute {
  EdgeSlope edge = EdgeSlope::Exact;
  RowEnd end = RowEnd::Whole;
  RowStep step = RowStep::Truncated;
  LeftClip clip = LeftClip::Exact;
};

enum class Grouping { FourThenTail, PerPixel };

// What the fixed-point fillers share; a description overrides what differs.
struct FixedPointFiller {
  using Value = int32_t;
  static constexpr EdgeSlope kXSlope = EdgeSlope::Exact;
  static constexpr Grouping kGrouping = Grouping::FourThenTail;
};

// Depth in single precision, x in 24.8 as everywhere. A float attribute
// enters as the number itself; its edge slope, row step and left clip are
// quotients and products formed in double and rounded once to single; an
// edge adds its slope in single precision row by row. Its rules in
// `kAttributes` keep their defaults, as only these apply.
struct FloatDepthFiller {
  using Value = float;
  static constexpr EdgeSlope kXSlope = EdgeSlope::Exact;
  static constexpr Grouping kGrouping = Grouping::FourThenTail;
};

// The fast path groups pixels; the reference path is the plain per-pixel
// rule, value = start + i * step, kept for tests to hold the fast one to.
enum class SpanPath { Fast, Reference };

template <class D>
inline constexpr std::size_t kAttributeCount = D::kAttributes.size();

template <class D>
using Values = std::array<typename D::Value, kAttributeCount<D>>;

template <class V>
struct LaneOf {
  using type = __m128i;
};
template <>
struct LaneOf<float> {
  using type = __m128;
};

// Four consecutive pixels' values of each attribute, one SSE2 lane each.
template <class D>
struct Lanes {
  using Lane = typename LaneOf<typename D::Value>::type;
  Lane lane[kAttributeCount<D>];
  Lane& operator[](std::size_t i) { return lane[i]; }
  const Lane& operator[](std::size_t i) const { return lane[i]; }
};

// A corner as the filler got it: attribute inputs are integers (a 16-bit z,
// a channel, a map coordinate), entering 24.8 as value * 256, or single-
// precision numbers entering as they are.
template <class D>
struct Corner {
  int16_t x, y;
  Values<D> value;
};

// One row end as the span receives it.
template <class D>
struct SpanEnd {
  int16_t x;
  Values<D> value;
};

// A fixed-point filler of three or four values with truncated row steps
// walks its fast rows with the values in one SSE2 register: an edge adds
// its slopes at once, and a row forms its starts and steps at once. A
// whole-units clip needs an integer end (see clippedStart).
template <class D>
constexpr bool inOneRegister() {
  if constexpr (!std::is_same_v<typename D::Value, int32_t>) {
    return false;
  } else {
    if (kAttributeCount<D> != 3 && kAttributeCount<D> != 4) return false;
    for (const Attribute& a : D::kAttributes) {
      if (a.step != RowStep::Truncated) return false;
      if (a.clip == LeftClip::WholeUnits && a.end != RowEnd::IntegerPart) return false;
    }
    return true;
  }
}
template <class D>
inline constexpr bool kInOneRegister = inOneRegister<D>();

// A row end of such a filler: the edge's accumulators as they stand, the
// fourth lane 0 for three values; the span applies the end rules itself.
struct RegisterEnd {
  int16_t x;
  __m128i value;
};

namespace walker_detail {

// The values of a one-register filler as an array, and back.
template <class D>
Values<D> valuesOf(__m128i v) {
  alignas(16) int32_t lane[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane), v);
  Values<D> out;
  std::copy_n(lane, kAttributeCount<D>, out.begin());
  return out;
}
template <class D>
const Values<D>& valuesOf(const Values<D>& v) {
  return v;
}
template <class D>
__m128i registerOf(const Values<D>& v) {
  static_assert(kAttributeCount<D> == 3 || kAttributeCount<D> == 4);
  return _mm_setr_epi32(v[0], v[1], v[2], kAttributeCount<D> == 4 ? v.back() : 0);
}

// wrapMul lane by lane: the low halves of the unsigned 64-bit products.
inline __m128i wrapMul4(__m128i a, int32_t m) {
  const __m128i b = _mm_set1_epi32(m);
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), b);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Calls f(0) to f(N - 1) unrolled, so that the lanes of a group stay in
// registers. Each index comes as a std::integral_constant, so that the
// attribute's rules are known where the call is compiled.
template <class F, std::size_t... I>
[[gnu::always_inline]] inline void forEachIndex(F& f, std::index_sequence<I...>) {
  (f(std::integral_constant<std::size_t, I>{}), ...);
}

template <std::size_t N, class F>
[[gnu::always_inline]] inline void forEachAttribute(F&& f) {
  forEachIndex(f, std::make_index_sequence<N>{});
}

// x and the attributes of one edge: used both for the accumulators and for
// their per-row slopes. A one-register filler keeps its values in one
// register, the fourth lane 0 for three values.
template <class D, bool = kInOneRegister<D>>
struct EdgeValues {
  int32_t x;
  Values<D> value;
};
template <class D>
struct EdgeValues<D, true> {
  int32_t x;
  __m128i value;
};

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

template <class D>
[[gnu::always_inline]] inline EdgeValues<D> edgeStart(const Corner<D>& c) {
  EdgeValues<D> e{toFixed(c.x), {}};
  if constexpr (kInOneRegister<D>) {
    e.value = _mm_slli_epi32(registerOf<D>(c.value), kFractionBits);
  } else {
    forEachAttribute<kAttributeCount<D>>([&](std::size_t i) { e.value[i] = enter(c.value[i]); });
  }
  return e;
}

template <class D>
[[gnu::always_inline]] inline EdgeValues<D> edgeSlopes(const Corner<D>& from, const Corner<D>& to) {
  const Divisor dy(int32_t(to.y) - from.y);
  EdgeValues<D> s{slopeFor<D::kXSlope>(int32_t(from.x), int32_t(to.x), dy), {}};
  constexpr bool allExact = std::ranges::all_of(
      D::kAttributes, [](const Attribute& a) { return a.edge == EdgeSlope::Exact; });
  if constexpr (kInOneRegister<D> && allExact) {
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
    if constexpr (kInOneRegister<D>) {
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

template <class D>
[[gnu::always_inline]] inline void advance(EdgeValues<D>& e, const EdgeValues<D>& slope,
                                           int32_t rows) {
  e.x = advanced(e.x, slope.x, rows);
  if constexpr (kInOneRegister<D>) {
    e.value = _mm_add_epi32(e.value, wrapMul4(slope.value, rows));
  } else {
    forEachAttribute<kAttributeCount<D>>(
        [&](std::size_t i) { e.value[i] = advanced(e.value[i], slope.value[i], rows); });
  }
}

template <Attribute A>
inline int32_t handedOver(int32_t v) {
  if constexpr (A.end == RowEnd::Whole) {
    return v;
  } else {
    return int16_t(integerPart(v));
  }
}
template <Attribute>
inline float handedOver(float v) {
  return v;
}

template <class D>
[[gnu::always_inline]] inline SpanEnd<D> rowEnd(const EdgeValues<D>& e) {
  SpanEnd<D> r{int16_t(integerPart(e.x)), {}};
  const auto& value = valuesOf<D>(e.value);
  forEachAttribute<kAttributeCount<D>>(
      [&](auto i) { r.value[i] = handedOver<D::kAttributes[decltype(i)::value]>(value[i]); });
  return r;
}

// Walks rows y0 to y1 - 1 from accumulators standing at row y0. The fast
// path steps over the rows above `top` in one move and does not walk those
// from `bottom` on at all, as the span would discard both; the reference
// path walks every row. Returns false once the walk has passed `bottom`, as
// no later row can be drawn.
template <SpanPath P, class D, class Span>
bool walkRows(int y0, int y1, EdgeValues<D>& longEdge, const EdgeValues<D>& longSlope,
              EdgeValues<D>& shortEdge, const EdgeValues<D>& shortSlope, int top, int bottom,
              Span& span) {
  if constexpr (P == SpanPath::Reference) {
    for (int y = y0; y < y1; ++y) {
      span(y, rowEnd(longEdge), rowEnd(shortEdge));
      advance(longEdge, longSlope, 1);
      advance(shortEdge, shortSlope, 1);
    }
    return true;
  }
  if (y1 <= y0) return true;
  int y = y0;
  if (y < top) {
    const int rows = std::min(y1, top) - y;
    advance(longEdge, longSlope, rows);
    advance(shortEdge, shortSlope, rows);
    y += rows;
  }
  const int end = std::min(y1, bottom);
  // The accumulators are walked as locals: through the references every
  // store to the frame, which may alias them, would reload them.
  if constexpr (P == SpanPath::Fast && kInOneRegister<D>) {
    EdgeValues<D> l = longEdge, s = shortEdge;
    const EdgeValues<D> ls = longSlope, ss = shortSlope;
    // A local copy of the span and what it holds, so that the filler and
    // the target stay in registers too.
    Span row = span;
    for (; y < end; ++y) {
      row(y, RegisterEnd{int16_t(integerPart(l.x)), l.value},
          RegisterEnd{int16_t(integerPart(s.x)), s.value});
      l.x = wrapAdd(l.x, ls.x);
      s.x = wrapAdd(s.x, ss.x);
      l.value = _mm_add_epi32(l.value, ls.value);
      s.value = _mm_add_epi32(s.value, ss.value);
    }
    longEdge = l;
    shortEdge = s;
  } else {
    EdgeValues<D> l = longEdge, s = shortEdge;
    Span row = span;
    for (; y < end; ++y) {
      row(y, rowEnd(l), rowEnd(s));
      advance(l, longSlope, 1);
      advance(s, shortSlope, 1);
    }
    longEdge = l;
    shortEdge = s;
  }
  return y1 <= bottom;
}

}  // namespace walker_detail

// Sorts by y with the fixed swap loop; corners of equal y are never
// swapped, so they keep the face's order.
template <class C>
void sortCorners(std::array<C, 3>& c) {
  for (;;) {
    if (c[0].y > c[1].y) std::swap(c[0], c[1]);
    if (c[1].y > c[2].y) {
      std::swap(c[1], c[2]);
      continue;
    }
    return;
  }
}

// Calls span(y, longEnd, shortEnd) for the rows ya to yc - 1 (the fast path
// only for those from `top` to `bottom` - 1), the long edge a->c first, the
// short edge a->b above b and b->c from b on.
template <SpanPath P, class D, class Span>
void walkTriangle(const std::array<Corner<D>, 3>& c, int top, int bottom, Span&& span) {
  // The swap loop of sortCorners on indices, so that no corner is moved.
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
  if ((a.x < 0 && b.x < 0 && cc.x < 0) || (a.y < 0 && b.y < 0 && cc.y < 0)) return;
  // The fast path draws no row outside top to bottom - 1.
  if (P == SpanPath::Fast && (cc.y <= top || a.y >= bottom)) return;
  using walker_detail::edgeSlopes;
  using walker_detail::edgeStart;
  const auto ab = edgeSlopes(a, b);
  const auto ac = edgeSlopes(a, cc);
  const auto bc = edgeSlopes(b, cc);
  auto longEdge = edgeStart(a);
  auto shortEdge = edgeStart(a);
  if (!walker_detail::walkRows<P>(a.y, b.y, longEdge, ac, shortEdge, ab, top, bottom, span)) {
    return;
  }
  shortEdge = edgeStart(b);
  walker_detail::walkRows<P>(b.y, cc.y, longEdge, ac, shortEdge, bc, top, bottom, span);
}

// The same over the whole view.
template <SpanPath P, class D, class Span>
void walkTriangle(const std::array<Corner<D>, 3>& c, int viewHeight, Span&& span) {
  walkTriangle<P, D>(c, 0, viewHeight, std::forward<Span>(span));
}

namespace walker_detail {

template <Attribute A>
inline int32_t rowStart(int32_t end) {
  if constexpr (A.end == RowEnd::Whole) {
    return end;
  } else {
    return toFixed(end);
  }
}
template <Attribute>
inline float rowStart(float end) {
  return end;
}

// A row two pixels wide: its quotients are halvings, with no reciprocal.
struct RowOfTwo {
  operator int32_t() const { return 2; }
};
inline int32_t divideTruncating(int32_t numerator, RowOfTwo) { return numerator / 2; }
inline int32_t fixedSlope(int32_t start, int32_t end, RowOfTwo) {
  return difference16(end, start) * kFixedOne / 2;
}

template <Attribute A, class Count>
inline int32_t rowStep(int32_t left, int32_t right, const Count& n) {
  if constexpr (A.step == RowStep::Rounded) {
    return roundedStep(rowStart<A>(left), rowStart<A>(right), n);
  } else if constexpr (A.end == RowEnd::Whole) {
    return divideTruncating(wrapSub(right, left), n);
  } else {
    return fixedSlope(left, right, n);
  }
}
template <Attribute, class Count>
inline float rowStep(float left, float right, const Count& n) {
  return float((double(right) - double(left)) / int32_t(n));
}

template <Attribute A>
inline int32_t clippedStart(int32_t end, int32_t step, int32_t m) {
  if constexpr (A.clip == LeftClip::Exact) {
    return wrapAdd(rowStart<A>(end), wrapMul(step, m));
  } else {
    // rowStart of an integer end; a whole end would be scaled twice.
    return toFixed(wrapAdd(end, integerPart(wrapMul(step, m))));
  }
}
template <Attribute>
inline float clippedStart(float end, float step, int32_t m) {
  return float(double(end) + double(step) * m);
}

inline bool nearer(int32_t z, uint32_t stored) { return z < int32_t(stored); }
inline bool nearer(float z, uint32_t stored) { return z < std::bit_cast<float>(stored); }

inline uint32_t depthCell(int32_t z) { return uint32_t(z); }
inline uint32_t depthCell(float z) { return std::bit_cast<uint32_t>(z); }

template <class D>
void storePixel(const D& d, const Values<D>& v, uint32_t* frame, uint32_t* depth, int x) {
  if (nearer(v[0], depth[x])) {
    frame[x] = d.shade(v);
    depth[x] = depthCell(v[0]);
  }
}

// The value at the i-th pixel of a row. In fixed point start + i * step.
// In single precision pixel i takes lane i % 4 after i / 4 group steps:
// lane k starts at start + k * step and each group adds 4 * step, every
// product and sum rounded; the last 0 to 3 pixels are the lanes as the
// last full group left them, which is the same rule.
inline int32_t pixelValue(int32_t start, int32_t step, int i) {
  return wrapAdd(start, wrapMul(step, i));
}
inline float pixelValue(float start, float step, int i) {
  float v = start + float(i % 4) * step;
  for (int g = 0; g < i / 4; ++g) v += step * 4;
  return v;
}

template <class D>
void referencePixels(const D& d, const Values<D>& start, const Values<D>& step, uint32_t* frame,
                     uint32_t* depth, int xL, int xR) {
  for (int x = xL; x < xR; ++x) {
    Values<D> v;
    for (std::size_t i = 0; i < kAttributeCount<D>; ++i)
      v[i] = pixelValue(start[i], step[i], x - xL);
    storePixel(d, v, frame, depth, x);
  }
}

template <class D>
void singlePixels(const D& d, Values<D> v, const Values<D>& step, uint32_t* frame, uint32_t* depth,
                  int x, int xR) {
  static_assert(std::is_same_v<typename D::Value, int32_t>, "single precision keeps its lanes");
  for (; x < xR; ++x) {
    storePixel(d, v, frame, depth, x);
    forEachAttribute<kAttributeCount<D>>([&](std::size_t i) { v[i] = wrapAdd(v[i], step[i]); });
  }
}

template <class D>
__m128i shadeGroup(const D& d, const Lanes<D>& lanes) {
  if constexpr (requires { d.shade4(lanes); }) {
    return d.shade4(lanes);
  } else {
    alignas(16) int32_t lane[kAttributeCount<D>][4];
    for (std::size_t i = 0; i < kAttributeCount<D>; ++i) {
      _mm_store_si128(reinterpret_cast<__m128i*>(lane[i]), lanes[i]);
    }
    alignas(16) uint32_t colour[4];
    for (int k = 0; k < 4; ++k) {
      Values<D> v;
      for (std::size_t i = 0; i < kAttributeCount<D>; ++i) v[i] = lane[i][k];
      colour[k] = d.shade(v);
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(colour));
  }
}

inline __m128i select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// The first group's lanes. Of three or four values all at once: row k holds
// start + k * step of each (wrapping like the scalar sums), and a transpose
// turns the rows into lanes.
template <class D>
Lanes<D> firstLanes(__m128i s, __m128i t) {
  Lanes<D> lanes;
  const __m128i r1 = _mm_add_epi32(s, t);
  const __m128i r2 = _mm_add_epi32(r1, t);
  const __m128i r3 = _mm_add_epi32(r2, t);
  const __m128i low01 = _mm_unpacklo_epi32(s, r1), low23 = _mm_unpacklo_epi32(r2, r3);
  const __m128i high01 = _mm_unpackhi_epi32(s, r1), high23 = _mm_unpackhi_epi32(r2, r3);
  lanes[0] = _mm_unpacklo_epi64(low01, low23);
  lanes[1] = _mm_unpackhi_epi64(low01, low23);
  lanes[2] = _mm_unpacklo_epi64(high01, high23);
  if constexpr (kAttributeCount<D> == 4) lanes[3] = _mm_unpackhi_epi64(high01, high23);
  return lanes;
}
template <class D>
Lanes<D> firstLanes(const Values<D>& start, const Values<D>& step) {
  if constexpr (kAttributeCount<D> == 3 || kAttributeCount<D> == 4) {
    return firstLanes<D>(registerOf<D>(start), registerOf<D>(step));
  } else {
    Lanes<D> lanes;
    for (std::size_t i = 0; i < kAttributeCount<D>; ++i) {
      const int32_t s = start[i], t = step[i];
      lanes[i] =
          _mm_setr_epi32(s, wrapAdd(s, t), wrapAdd(s, wrapMul(t, 2)), wrapAdd(s, wrapMul(t, 3)));
    }
    return lanes;
  }
}

// Four steps of each value, one lane per pixel.
template <class D>
Lanes<D> groupSteps(const Values<D>& step) {
  Lanes<D> step4;
  for (std::size_t i = 0; i < kAttributeCount<D>; ++i) {
    step4[i] = _mm_set1_epi32(wrapMul(step[i], 4));
  }
  return step4;
}
template <class D>
Lanes<D> groupSteps(__m128i step) {
  const __m128i t = _mm_slli_epi32(step, 2);
  Lanes<D> step4;
  step4[0] = _mm_shuffle_epi32(t, _MM_SHUFFLE(0, 0, 0, 0));
  step4[1] = _mm_shuffle_epi32(t, _MM_SHUFFLE(1, 1, 1, 1));
  step4[2] = _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 2, 2, 2));
  if constexpr (kAttributeCount<D> == 4) step4[3] = _mm_shuffle_epi32(t, _MM_SHUFFLE(3, 3, 3, 3));
  return step4;
}

// Groups of four from the left end, then the 1 to 3 pixels left over. Lane
// k of a group holds start + (4g + k) * step, which is the per-pixel value:
// the grouping cannot be seen in fixed point. The pixels left over go as
// one more group with the lanes past the row's end masked off, when the
// row has `room` cells past xR for it to read and write back unchanged
// (cells of the same row, so of the same thread); otherwise one by one.
// Starts and steps come as arrays or, for a one-register filler, as one
// register each.
template <class D, class Row>
void groupedPixels(const D& d, const Row& start, const Row& step, uint32_t* frame, uint32_t* depth,
                   int xL, int xR, int room) {
  static_assert(std::is_same_v<typename D::Value, int32_t>, "lanes are 32-bit integers");
  Lanes<D> lanes = firstLanes<D>(start, step);
  const auto group = [&](int x, __m128i inRow) {
    __m128i* const frame4 = reinterpret_cast<__m128i*>(frame + x);
    __m128i* const depth4 = reinterpret_cast<__m128i*>(depth + x);
    const __m128i stored = _mm_loadu_si128(depth4);
    const __m128i pass = _mm_and_si128(_mm_cmplt_epi32(lanes[0], stored), inRow);
    if (_mm_movemask_epi8(pass) != 0) {
      const __m128i colour = shadeGroup(d, lanes);
      _mm_storeu_si128(frame4, select(pass, colour, _mm_loadu_si128(frame4)));
      _mm_storeu_si128(depth4, select(pass, lanes[0], stored));
    }
  };
  const __m128i all = _mm_set1_epi32(-1);
  int x = xL;
  if (x + 4 <= xR) {
    // Most rows of a fine mesh are shorter: only longer ones form the group
    // step.
    const Lanes<D> step4 = groupSteps<D>(step);
    for (;;) {
      group(x, all);
      forEachAttribute<kAttributeCount<D>>(
          [&](std::size_t i) { lanes[i] = _mm_add_epi32(lanes[i], step4[i]); });
      x += 4;
      if (x + 4 > xR) break;
    }
  }
  if (x == xR) return;
  if (x + 4 <= xR + room) {
    // Lane k is in the row while x + k < xR.
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    group(x, _mm_cmplt_epi32(lane, _mm_set1_epi32(xR - x)));
    return;
  }
  Values<D> tail;
  for (std::size_t i = 0; i < kAttributeCount<D>; ++i) tail[i] = _mm_cvtsi128_si32(lanes[i]);
  singlePixels(d, tail, valuesOf<D>(step), frame, depth, x, xR);
}

// Single precision: lane k starts at start + k * step and every group adds
// 4 * step to each lane, each sum rounded; the last 0 to 3 pixels take the
// lanes as they stand after the last full group, lane 0 for the first.
template <class D>
void floatLanePixels(const D& d, const Values<D>& start, const Values<D>& step, uint32_t* frame,
                     uint32_t* depth, int xL, int xR) {
  Lanes<D> lanes, step4;
  const __m128 offsets = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
  for (std::size_t i = 0; i < kAttributeCount<D>; ++i) {
    lanes[i] = _mm_add_ps(_mm_set1_ps(start[i]), _mm_mul_ps(offsets, _mm_set1_ps(step[i])));
    step4[i] = _mm_set1_ps(step[i] * 4);
  }
  int x = xL;
  for (; x + 4 <= xR; x += 4) {
    __m128i* const frame4 = reinterpret_cast<__m128i*>(frame + x);
    __m128i* const depth4 = reinterpret_cast<__m128i*>(depth + x);
    const __m128i stored = _mm_loadu_si128(depth4);
    const __m128i pass = _mm_castps_si128(_mm_cmplt_ps(lanes[0], _mm_castsi128_ps(stored)));
    if (_mm_movemask_epi8(pass) != 0) {
      const __m128i colour = d.shade4(lanes);
      _mm_storeu_si128(frame4, select(pass, colour, _mm_loadu_si128(frame4)));
      _mm_storeu_si128(depth4, select(pass, _mm_castps_si128(lanes[0]), stored));
    }
    forEachAttribute<kAttributeCount<D>>(
        [&](std::size_t i) { lanes[i] = _mm_add_ps(lanes[i], step4[i]); });
  }
  alignas(16) float lane[kAttributeCount<D>][4];
  for (std::size_t i = 0; i < kAttributeCount<D>; ++i) _mm_store_ps(lane[i], lanes[i]);
  for (int k = 0; x < xR; ++x, ++k) {
    Values<D> v;
    for (std::size_t i = 0; i < kAttributeCount<D>; ++i) v[i] = lane[i][k];
    storePixel(d, v, frame, depth, x);
  }
}

}  // namespace walker_detail

// Draws one row from its two ends (long edge first): discards rows outside
// the view or the target's band and empty rows, orders the ends, forms the steps over the
// unclipped row, clips both ends to the view and runs the pixels xL to
// xR - 1 through the depth test (strictly nearer passes).
template <SpanPath P, class D>
void drawSpan(const D& d, const Target& target, int y, const SpanEnd<D>& longEnd,
              const SpanEnd<D>& shortEnd) {
  using namespace walker_detail;
  // The fast walk hands over only rows of the view and the band.
  if (P == SpanPath::Reference &&
      (y < 0 || y >= target.viewHeight || y < target.bandTop || y >= target.bandBottom)) {
    return;
  }
  if (longEnd.x == shortEnd.x) return;
  const bool longIsLeft = longEnd.x < shortEnd.x;
  // Chosen value by value, so that the ends can stay in registers.
  SpanEnd<D> left, right;
  left.x = longIsLeft ? longEnd.x : shortEnd.x;
  right.x = longIsLeft ? shortEnd.x : longEnd.x;
  forEachAttribute<kAttributeCount<D>>([&](std::size_t i) {
    left.value[i] = longIsLeft ? longEnd.value[i] : shortEnd.value[i];
    right.value[i] = longIsLeft ? shortEnd.value[i] : longEnd.value[i];
  });
  if (left.x >= target.width || right.x <= 0) return;

  const std::size_t row = std::size_t(y) * std::size_t(target.width);
  uint32_t* const frame = target.frame + row;
  uint32_t* const depth = target.depth + row;
  if constexpr (P == SpanPath::Fast && std::is_same_v<typename D::Value, int32_t>) {
    // A row one pixel wide lies inside the view and takes only its start:
    // no step, no clip, no group.
    if (right.x - left.x == 1) {
      Values<D> start;
      forEachAttribute<kAttributeCount<D>>(
          [&](auto i) { start[i] = rowStart<D::kAttributes[decltype(i)::value]>(left.value[i]); });
      _mm_prefetch(reinterpret_cast<const char*>(depth + target.width + left.x), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(frame + target.width + left.x), _MM_HINT_T0);
      storePixel(d, start, frame, depth, left.x);
      return;
    }
  }

  Values<D> start, step;
  const auto formSteps = [&](const auto& n) {
    forEachAttribute<kAttributeCount<D>>([&](auto i) {
      constexpr Attribute a = D::kAttributes[decltype(i)::value];
      step[i] = rowStep<a>(left.value[i], right.value[i], n);
      start[i] = rowStart<a>(left.value[i]);
    });
  };
  const int32_t width = int32_t(right.x) - left.x;
  if (P == SpanPath::Fast && std::is_same_v<typename D::Value, int32_t> && width == 2) {
    formSteps(RowOfTwo{});
  } else {
    formSteps(Divisor(width));
  }
  int xL = left.x;
  if (xL < 0) {
    forEachAttribute<kAttributeCount<D>>([&](auto i) {
      constexpr Attribute a = D::kAttributes[decltype(i)::value];
      start[i] = clippedStart<a>(left.value[i], step[i], -xL);
    });
    xL = 0;
  }
  const int xR = std::min<int>(right.x, target.width);

  // The next row of a triangle starts near this one: ask for its cells now.
  _mm_prefetch(reinterpret_cast<const char*>(depth + target.width + xL), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(frame + target.width + xL), _MM_HINT_T0);
  if constexpr (P == SpanPath::Reference) {
    referencePixels(d, start, step, frame, depth, xL, xR);
  } else if constexpr (std::is_same_v<typename D::Value, float>) {
    static_assert(D::kGrouping == Grouping::FourThenTail);
    floatLanePixels(d, start, step, frame, depth, xL, xR);
  } else if constexpr (D::kGrouping == Grouping::FourThenTail) {
    groupedPixels(d, start, step, frame, depth, xL, xR, target.width - xR);
  } else {
    singlePixels(d, start, step, frame, depth, xL, xR);
  }
}

// The same row for a one-register filler, all values at once. An integer
// end's 16 bits are moved to the top half of its lane: a difference of
// those wraps as difference16 does, and an arithmetic shift by 8 gives it,
// or the end itself, times 256.
template <SpanPath P, class D>
void drawSpan(const D& d, const Target& target, int y, const RegisterEnd& longEnd,
              const RegisterEnd& shortEnd) {
  using namespace walker_detail;
  static_assert(P == SpanPath::Fast && kInOneRegister<D>);
  if (longEnd.x == shortEnd.x) return;
  const bool longIsLeft = longEnd.x < shortEnd.x;
  const int leftX = longIsLeft ? longEnd.x : shortEnd.x;
  const int rightX = longIsLeft ? shortEnd.x : longEnd.x;
  if (leftX >= target.width || rightX <= 0) return;
  const __m128i pick = _mm_set1_epi32(-int32_t(longIsLeft));
  const __m128i left = select(pick, longEnd.value, shortEnd.value);
  const __m128i right = select(pick, shortEnd.value, longEnd.value);

  __m128i start = left, numerator = _mm_sub_epi32(right, left);
  constexpr auto integerEnd = [](std::size_t i) {
    return i < kAttributeCount<D> && D::kAttributes[i].end == RowEnd::IntegerPart;
  };
  if constexpr (integerEnd(0) || integerEnd(1) || integerEnd(2) || integerEnd(3)) {
    const __m128i integerLanes = _mm_setr_epi32(-int32_t(integerEnd(0)), -int32_t(integerEnd(1)),
                                                -int32_t(integerEnd(2)), -int32_t(integerEnd(3)));
    const auto top16 = [](__m128i v) { return _mm_slli_epi32(_mm_srli_epi32(v, 8), 16); };
    const __m128i leftTop = top16(left);
    start = select(integerLanes, _mm_srai_epi32(leftTop, 8), start);
    numerator =
        select(integerLanes, _mm_srai_epi32(_mm_sub_epi32(top16(right), leftTop), 8), numerator);
  }

  const std::size_t row = std::size_t(y) * std::size_t(target.width);
  uint32_t* const frame = target.frame + row;
  uint32_t* const depth = target.depth + row;
  const int32_t width = rightX - leftX;
  if (width == 1) {
    // Inside the view and only its start, as above; the values are taken
    // out of the register only for a pixel that is drawn.
    _mm_prefetch(reinterpret_cast<const char*>(depth + target.width + leftX), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(frame + target.width + leftX), _MM_HINT_T0);
    if (nearer(_mm_cvtsi128_si32(start), depth[leftX])) {
      storePixel(d, valuesOf<D>(start), frame, depth, leftX);
    }
    return;
  }
  // Halving truncates toward zero once a negative numerator is raised by 1.
  const __m128i step =
      width == 2 ? _mm_srai_epi32(_mm_add_epi32(numerator, _mm_srli_epi32(numerator, 31)), 1)
                 : Divisor(width).divide4(numerator);
  int xL = leftX;
  if (xL < 0) {
    // start + step * m, a whole-units value moving by whole units only: its
    // start is its integer end * 256, so adding the move's integer part
    // * 256 is clearing the move's fraction.
    constexpr auto exactClip = [](std::size_t i) {
      return i >= kAttributeCount<D> || D::kAttributes[i].clip == LeftClip::Exact;
    };
    const __m128i keep =
        _mm_setr_epi32(exactClip(0) ? -1 : -kFixedOne, exactClip(1) ? -1 : -kFixedOne,
                       exactClip(2) ? -1 : -kFixedOne, exactClip(3) ? -1 : -kFixedOne);
    start = _mm_add_epi32(start, _mm_and_si128(wrapMul4(step, -xL), keep));
    xL = 0;
  }
  const int xR = std::min<int>(rightX, target.width);
  _mm_prefetch(reinterpret_cast<const char*>(depth + target.width + xL), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(frame + target.width + xL), _MM_HINT_T0);
  if constexpr (D::kGrouping == Grouping::FourThenTail) {
    groupedPixels(d, start, step, frame, depth, xL, xR, target.width - xR);
  } else {
    singlePixels(d, valuesOf<D>(start), valuesOf<D>(step), frame, depth, xL, xR);
  }
}

// The whole filler: the walk with this description's span on every row.
template <SpanPath P, class D>
void fillTriangle(const D& d, const std::array<Corner<D>, 3>& corners, const Target& target) {
  walkTriangle<P, D>(corners, std::max(target.bandTop, 0),
                     std::min(target.viewHeight, target.bandBottom),
                     [d, target](int y, const auto& longEnd, const auto& shortEnd) {
                       drawSpan<P>(d, target, y, longEnd, shortEnd);
                     });
}

template <class D>
Corner<D> corner(ScreenPoint p, const Values<D>& value) {
  return {pointX(p), pointY(p), value};
}

}  // namespace orlesk::raster
