// What a triangle filler says about itself, and the three choices that
// decide how it is drawn. A filler only describes itself:
//
//   struct Flat : FixedPointFiller {
//     static constexpr std::array kAttributes{Attribute{}};  // z, and nothing else
//     uint32_t colour;
//     uint32_t shade(const auto& values) const { return colour; }
//   };
//
// The three choices, independent of each other:
//
// - The value type (`Value`): every attribute is carried in 24.8 in
//   int32_t (`FixedPointFiller`), or in single precision for the float-depth
//   filler (`FloatDepthFiller`).
// - The storage of a row's values: an array, one element per attribute, or
//   one SSE2 register for a fixed-point filler of three or four values with
//   truncated row steps (`kInOneRegister`). Only the fast path uses the
//   register; the results are the same bit for bit.
// - The path (`Path`, in fillers.h): the fast one skips rows outside the
//   band and groups pixels by four; the reference one walks every row with
//   plain scalar edges and forms each pixel as start + i * step, kept for
//   tests to hold the fast one to.
//
// The rest of a description:
// - `kAttributes`: one rule per carried attribute, depth first; each rule
//   says how its edge slopes are formed, what a row receives from an edge,
//   how the row step is formed and how a left clip moves its start.
// - `kXSlope`: how the edges form the slope of x.
// - `kGrouping`: groups of four then a tail, or one pixel at a time.
// - `shade(values)`: the colour of a pixel that passed the depth test, from
//   its attribute values; optionally `shade4(lanes)`, the same for a group
//   of four as SSE2 lanes (without it the group shades lane by lane; a
//   float `Value` always needs it).
// - `shade8(lanes)`, for the fillers that have the wide path: the same for
//   eight pixels in 256-bit lanes, in a build for them.
//
// edge_walk.h walks a described triangle's edges row by row, row_span.h
// draws each row. Nothing there is global: lanes and four-pixel steps live
// in the span's locals, so threads that own disjoint bands of rows may draw
// at once.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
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
// `kAttributes` keep their defaults, as only these apply. Its groups of
// four follow their own lane rule: the grouping shows in single precision.
struct FloatDepthFiller {
  using Value = float;
  static constexpr EdgeSlope kXSlope = EdgeSlope::Exact;
  static constexpr Grouping kGrouping = Grouping::FourThenTail;
};

template <class D>
inline constexpr std::size_t kAttributeCount = D::kAttributes.size();

template <class D>
inline constexpr bool kFixedPoint = std::is_same_v<typename D::Value, int32_t>;

// Exact edge slopes of x and of the depth, truncated row steps and exact
// clips keep every x between its corners' and every depth between its
// row's ends, so within the corners': what hiddenBehindDepth relies on.
template <class D>
constexpr bool withinCorners() {
  if constexpr (!kFixedPoint<D>) {
    return false;
  } else {
    constexpr Attribute z = D::kAttributes[0];
    return D::kXSlope == EdgeSlope::Exact && z.edge == EdgeSlope::Exact && z.end == RowEnd::Whole &&
           z.step == RowStep::Truncated && z.clip == LeftClip::Exact;
  }
}
template <class D>
inline constexpr bool kWithinCorners = withinCorners<D>();

template <class D>
using Values = std::array<typename D::Value, kAttributeCount<D>>;

// A corner as the filler got it: attribute inputs are integers (a 16-bit z,
// a channel, a map coordinate), entering 24.8 as value * 256, or single-
// precision numbers entering as they are.
template <class D>
struct Corner {
  int16_t x, y;
  Values<D> value;
};

template <class D>
Corner<D> corner(ScreenPoint p, const Values<D>& value) {
  return {pointX(p), pointY(p), value};
}

// A fixed-point filler of three or four values with truncated row steps
// may carry its values in one SSE2 register, the fourth lane 0 for three
// values: an edge adds its slopes at once, and a row forms its starts and
// steps at once. A whole-units clip needs an integer end (see
// clippedStart).
template <class D>
constexpr bool fitsOneRegister() {
  if constexpr (!kFixedPoint<D>) {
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

// The register is the fast path's alone: the reference keeps plain scalar
// values from the edges to the pixels, so that the register arithmetic has
// something independent to be held to.
template <Path P, class D>
inline constexpr bool kInOneRegister = (P != Path::Reference) && fitsOneRegister<D>();

// The values of one edge or one row as stored: one register or an array.
template <Path P, class D, bool = kInOneRegister<P, D>>
struct RowValuesOf {
  using type = Values<D>;
};
template <Path P, class D>
struct RowValuesOf<P, D, true> {
  using type = __m128i;
};
template <Path P, class D>
using RowValues = typename RowValuesOf<P, D>::type;

// The values of a filler that fits one register as an array, and back.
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

// The lanes of ifSet where mask is set, of ifClear elsewhere.
inline __m128i select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// The first value (the depth) of either storage.
inline int32_t firstValue(__m128i v) { return _mm_cvtsi128_si32(v); }
template <class V, std::size_t N>
V firstValue(const std::array<V, N>& v) {
  return v[0];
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

}  // namespace orlesk::raster
