// One row of a described triangle (filler_description.h) from the two
// edges' accumulators on it: rejection, the ends in order, the row start
// and step, the left clip, the depth test and the pixels, in one skeleton
// over the storage of the row's values (an array or one register). Then
// `fillTriangle`, the walk of edge_walk.h with this span on every row.
#pragma once

#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "raster/edge_walk.h"
#include "raster/filler_description.h"
#include "raster/fixed_point.h"

namespace orlesk::raster {
namespace span_detail {

// The row rules of one attribute, as its description states them.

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

// The ends of a row in order, left first, and what is formed from them:
// the start, the step over the unclipped row and the start after a left
// clip. An array of values goes attribute by attribute through the rules
// above.
template <Path P, class D, bool = kInOneRegister<P, D>>
struct OrderedEnds {
  Values<D> left, right;  // as the rows receive them from the edges

  [[gnu::always_inline]] OrderedEnds(bool longIsLeft, const Values<D>& longEnd,
                                     const Values<D>& shortEnd) {
    // Chosen value by value, so that the ends can stay in registers.
    forEachAttribute<kAttributeCount<D>>([&](auto i) {
      constexpr Attribute a = D::kAttributes[decltype(i)::value];
      left[i] = handedOver<a>(longIsLeft ? longEnd[i] : shortEnd[i]);
      right[i] = handedOver<a>(longIsLeft ? shortEnd[i] : longEnd[i]);
    });
  }
  [[gnu::always_inline]] Values<D> start() const {
    Values<D> s;
    forEachAttribute<kAttributeCount<D>>(
        [&](auto i) { s[i] = rowStart<D::kAttributes[decltype(i)::value]>(left[i]); });
    return s;
  }
  template <class Count>
  [[gnu::always_inline]] Values<D> step(const Count& n) const {
    Values<D> s;
    forEachAttribute<kAttributeCount<D>>(
        [&](auto i) { s[i] = rowStep<D::kAttributes[decltype(i)::value]>(left[i], right[i], n); });
    return s;
  }
  [[gnu::always_inline]] Values<D> clipped(const Values<D>&, const Values<D>& step,
                                           int32_t m) const {
    Values<D> s;
    forEachAttribute<kAttributeCount<D>>([&](auto i) {
      s[i] = clippedStart<D::kAttributes[decltype(i)::value]>(left[i], step[i], m);
    });
    return s;
  }
};

// The same rules for all values of one register at once. An integer end's
// 16 bits are moved to the top half of its lane: a difference of those
// wraps as difference16 does, and an arithmetic shift by 8 gives it, or the
// end itself, times 256.
template <Path P, class D>
struct OrderedEnds<P, D, true> {
  __m128i left, right;  // the edges' accumulators as they stand

  static constexpr bool integerEnd(std::size_t i) {
    return i < kAttributeCount<D> && D::kAttributes[i].end == RowEnd::IntegerPart;
  }
  static constexpr bool kAnyIntegerEnd =
      integerEnd(0) || integerEnd(1) || integerEnd(2) || integerEnd(3);
  static __m128i integerLanes() {
    return _mm_setr_epi32(-int32_t(integerEnd(0)), -int32_t(integerEnd(1)), -int32_t(integerEnd(2)),
                          -int32_t(integerEnd(3)));
  }
  static __m128i top16(__m128i v) { return _mm_slli_epi32(_mm_srli_epi32(v, 8), 16); }

  [[gnu::always_inline]] OrderedEnds(bool longIsLeft, __m128i longEnd, __m128i shortEnd) {
    const __m128i pick = _mm_set1_epi32(-int32_t(longIsLeft));
    left = select(pick, longEnd, shortEnd);
    right = select(pick, shortEnd, longEnd);
  }
  [[gnu::always_inline]] __m128i start() const {
    if constexpr (kAnyIntegerEnd) {
      return select(integerLanes(), _mm_srai_epi32(top16(left), 8), left);
    } else {
      return left;
    }
  }
  [[gnu::always_inline]] __m128i numerator() const {
    const __m128i whole = _mm_sub_epi32(right, left);
    if constexpr (kAnyIntegerEnd) {
      return select(integerLanes(), _mm_srai_epi32(_mm_sub_epi32(top16(right), top16(left)), 8),
                    whole);
    } else {
      return whole;
    }
  }
  // Halving truncates toward zero once a negative numerator is raised by 1.
  [[gnu::always_inline]] __m128i step(RowOfTwo) const {
    const __m128i n = numerator();
    return _mm_srai_epi32(_mm_add_epi32(n, _mm_srli_epi32(n, 31)), 1);
  }
  [[gnu::always_inline]] __m128i step(const Divisor& width) const {
    return width.divide4(numerator());
  }
  // start + step * m, a whole-units value moving by whole units only: its
  // start is its integer end * 256, so adding the move's integer part * 256
  // is clearing the move's fraction.
  [[gnu::always_inline]] __m128i clipped(__m128i start, __m128i step, int32_t m) const {
    constexpr auto exactClip = [](std::size_t i) {
      return i >= kAttributeCount<D> || D::kAttributes[i].clip == LeftClip::Exact;
    };
    const __m128i keep =
        _mm_setr_epi32(exactClip(0) ? -1 : -kFixedOne, exactClip(1) ? -1 : -kFixedOne,
                       exactClip(2) ? -1 : -kFixedOne, exactClip(3) ? -1 : -kFixedOne);
    return _mm_add_epi32(start, _mm_and_si128(wrapMul4(step, m), keep));
  }
};

using raster::nearer;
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
  static_assert(kFixedPoint<D>, "single precision keeps its lanes");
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

// Four cells from x: those whose lane is set in `pass` take the group's
// colour and depth z, the others keep theirs (`stored` is the depth read).
// The group is shaded only when some lane passed.
// shade() gives the group's four colours.
template <class Shade>
[[gnu::always_inline]] inline void storeShaded(const Shade& shade, __m128i z, __m128i stored,
                                               __m128i pass, uint32_t* frame, uint32_t* depth,
                                               int x) {
  if (_mm_movemask_epi8(pass) != 0) {
    __m128i* const frame4 = reinterpret_cast<__m128i*>(frame + x);
    __m128i* const depth4 = reinterpret_cast<__m128i*>(depth + x);
    const __m128i colour = shade();
    _mm_storeu_si128(frame4, select(pass, colour, _mm_loadu_si128(frame4)));
    _mm_storeu_si128(depth4, select(pass, z, stored));
  }
}
template <class D, class Group>
[[gnu::always_inline]] inline void storeGroup(const D& d, const Group& lanes, __m128i z,
                                              __m128i stored, __m128i pass, uint32_t* frame,
                                              uint32_t* depth, int x) {
  storeShaded([&] { return shadeGroup(d, lanes); }, z, stored, pass, frame, depth, x);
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

#ifdef __AVX2__
// Groups of eight from x, each lane k holding start + (8g + k) * step, the
// lanes past xR masked off: the row needs room for seven cells past xR,
// which are read and written back unchanged. It comes with its first
// group of four and the four-pixel steps.
template <class D>
[[gnu::always_inline]] inline void eightPixels(const D& d, const Lanes<D>& four,
                                               const Lanes<D>& step4, uint32_t* frame,
                                               uint32_t* depth, int x, int xR) {
  constexpr std::size_t n = kAttributeCount<D>;
  __m256i lanes[n], step8[n];
  for (std::size_t i = 0; i < n; ++i) {
    lanes[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(four[i]),
                                       _mm_add_epi32(four[i], step4[i]), 1);
    step8[i] = _mm256_broadcastsi128_si256(_mm_add_epi32(step4[i], step4[i]));
  }
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), eight = _mm256_set1_epi32(8);
  __m256i left = _mm256_set1_epi32(xR - x);  // lane k is in the row while k < left
  for (;;) {
    __m256i* const depth8 = reinterpret_cast<__m256i*>(depth + x);
    __m256i* const frame8 = reinterpret_cast<__m256i*>(frame + x);
    const __m256i stored = _mm256_loadu_si256(depth8);
    const __m256i pass =
        _mm256_and_si256(_mm256_cmpgt_epi32(stored, lanes[0]), _mm256_cmpgt_epi32(left, lane));
    if (!_mm256_testz_si256(pass, pass)) {
      const __m256i colour = d.shade8(lanes);
      _mm256_storeu_si256(frame8, _mm256_blendv_epi8(_mm256_loadu_si256(frame8), colour, pass));
      _mm256_storeu_si256(depth8, _mm256_blendv_epi8(stored, lanes[0], pass));
    }
    x += 8;
    if (x >= xR) return;
    left = _mm256_sub_epi32(left, eight);
    for (std::size_t i = 0; i < n; ++i) lanes[i] = _mm256_add_epi32(lanes[i], step8[i]);
  }
}
#endif

// Groups of four from x for a description that shades from one register
// per pixel (`shadePixels`), its values in the order of its attributes:
// pixel k of a group holds start + (4g + k) * step, and only the depths are
// gathered into lanes, where lanes of each value would take a transpose.
// The lanes past xR are masked: the row needs room for three cells past
// xR, which are read and written back unchanged.
template <class D>
[[gnu::always_inline]] inline void pixelRegisterGroups(const D& d, __m128i start, __m128i step,
                                                       uint32_t* frame, uint32_t* depth, int x,
                                                       int xR) {
  __m128i p0 = start, p1 = _mm_add_epi32(p0, step), p2 = _mm_add_epi32(p1, step),
          p3 = _mm_add_epi32(p2, step);
  const __m128i step4 = _mm_slli_epi32(step, 2);
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3), four = _mm_set1_epi32(4);
  __m128i left = _mm_set1_epi32(xR - x);  // lane k is in the row while k < left
  for (;;) {
    const __m128i z = _mm_unpacklo_epi64(_mm_unpacklo_epi32(p0, p1), _mm_unpacklo_epi32(p2, p3));
    const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + x));
    const __m128i pass = _mm_and_si128(_mm_cmplt_epi32(z, stored), _mm_cmplt_epi32(lane, left));
    storeShaded([&] { return d.shadePixels(p0, p1, p2, p3); }, z, stored, pass, frame, depth, x);
    x += 4;
    if (x >= xR) return;
    left = _mm_sub_epi32(left, four);
    p0 = _mm_add_epi32(p0, step4);
    p1 = _mm_add_epi32(p1, step4);
    p2 = _mm_add_epi32(p2, step4);
    p3 = _mm_add_epi32(p3, step4);
  }
}

// Groups of four from the left end, then the 1 to 3 pixels left over. Lane
// k of a group holds start + (4g + k) * step, which is the per-pixel value:
// the grouping cannot be seen in fixed point. The pixels left over go as
// one more group with the lanes past the row's end masked off, when the
// row has `room` cells past xR for it to read and write back unchanged
// (cells of the same row, so of the same thread); otherwise one by one.
// Starts and steps come as arrays or as one register each.
template <Path P, class D, class Row>
void groupedPixels(const D& d, const Row& start, const Row& step, uint32_t* frame, uint32_t* depth,
                   int xL, int xR, int room) {
  static_assert(kFixedPoint<D>, "lanes are 32-bit integers");
#ifdef __AVX2__
  constexpr bool kEight = P == Path::Wide && requires(const __m256i* eight) { d.shade8(eight); };
#else
  static_assert(P != Path::Wide, "the wide path is built with 256-bit lanes");
  constexpr bool kEight = false;
#endif
  if constexpr (requires(__m128i v) { d.shadePixels(v, v, v, v); }) {
    // Rows that the groups of eight take below are left to them.
    const bool eight = kEight && room >= 7 && xR - xL >= 8;
    if (room >= 3 && !eight) {
      pixelRegisterGroups(d, start, step, frame, depth, xL, xR);
      return;
    }
  }
  Lanes<D> lanes = firstLanes<D>(start, step);
#ifdef __AVX2__
  if constexpr (kEight) {
    if (room >= 7 && xR - xL >= 8) {
      eightPixels(d, lanes, groupSteps<D>(step), frame, depth, xL, xR);
      return;
    }
  }
#endif
  const auto group = [&](int x, __m128i inRow) {
    const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + x));
    const __m128i pass = _mm_and_si128(_mm_cmplt_epi32(lanes[0], stored), inRow);
    storeGroup(d, lanes, lanes[0], stored, pass, frame, depth, x);
  };
  int x = xL;
  if (room >= 3) {
    // Room for any last group: every group goes through one loop, the lanes
    // past the row's end masked off, so that the row's length decides one
    // branch only.
    const Lanes<D> step4 = groupSteps<D>(step);
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3), four = _mm_set1_epi32(4);
    __m128i left = _mm_set1_epi32(xR - xL);
    for (;;) {
      group(x, _mm_cmplt_epi32(lane, left));
      x += 4;
      if (x >= xR) return;
      left = _mm_sub_epi32(left, four);
      forEachAttribute<kAttributeCount<D>>(
          [&](std::size_t i) { lanes[i] = _mm_add_epi32(lanes[i], step4[i]); });
    }
  }
  const __m128i all = _mm_set1_epi32(-1);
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
    const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + x));
    const __m128i pass = _mm_castps_si128(_mm_cmplt_ps(lanes[0], _mm_castsi128_ps(stored)));
    storeGroup(d, lanes, _mm_castps_si128(lanes[0]), stored, pass, frame, depth, x);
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

}  // namespace span_detail

// Draws one row from its two edges (long edge first): discards rows outside
// the view or the target's band and empty rows, orders the ends, forms the
// steps over the unclipped row, clips both ends to the view and runs the
// pixels xL to xR - 1 through the depth test (strictly nearer passes).
template <Path P, class D>
void drawSpan(const D& d, const Target& target, const RowSpan<P, D>& row) {
  using namespace span_detail;
  const int y = row.y;
  // The fast walk hands over only rows of the view and the band.
  if (P == Path::Reference &&
      (y < 0 || y >= target.viewHeight || y < target.bandTop || y >= target.bandBottom)) {
    return;
  }
  const int longX = int16_t(integerPart(row.longEdge.x));
  const int shortX = int16_t(integerPart(row.shortEdge.x));
  if (longX == shortX) return;
  const bool longIsLeft = longX < shortX;
  const int leftX = longIsLeft ? longX : shortX;
  const int rightX = longIsLeft ? shortX : longX;
  const OrderedEnds<P, D> ends(longIsLeft, row.longEdge.value, row.shortEdge.value);
  if (leftX >= target.width || rightX <= 0) return;

  const std::size_t rowStart = std::size_t(y) * std::size_t(target.width);
  uint32_t* const frame = target.frame + rowStart;
  uint32_t* const depth = target.depth + rowStart;
  const int32_t width = rightX - leftX;
  RowValues<P, D> start = ends.start(), step;
  if constexpr (P != Path::Reference && kFixedPoint<D>) {
    if (width == 1) {
      // A row one pixel wide lies inside the view and takes only its
      // start: no step, no clip, no group; the values are taken out of a
      // register only for a pixel that is drawn.
      if (nearer(firstValue(start), depth[leftX])) {
        frame[leftX] = d.shade(valuesOf<D>(start));
        depth[leftX] = depthCell(firstValue(start));
      }
      return;
    }
    if (width == 2) {
      step = ends.step(RowOfTwo{});
    } else {
      step = ends.step(Divisor(width));
    }
  } else {
    step = ends.step(Divisor(width));
  }
  int xL = leftX;
  if (xL < 0) {
    start = ends.clipped(start, step, -xL);
    xL = 0;
  }
  const int xR = std::min<int>(rightX, target.width);

  if constexpr (P == Path::Reference) {
    referencePixels(d, start, step, frame, depth, xL, xR);
  } else if constexpr (!kFixedPoint<D>) {
    static_assert(D::kGrouping == Grouping::FourThenTail);
    floatLanePixels(d, start, step, frame, depth, xL, xR);
  } else if constexpr (D::kGrouping == Grouping::FourThenTail) {
    groupedPixels<P>(d, start, step, frame, depth, xL, xR, target.width - xR);
  } else {
    singlePixels(d, valuesOf<D>(start), valuesOf<D>(step), frame, depth, xL, xR);
  }
}

// The whole filler: the walk with this description's span on every row.
template <Path P, class D>
void fillTriangle(const D& d, const std::array<Corner<D>, 3>& corners, const Target& target) {
  const int top = std::max(target.bandTop, 0);
  const int bottom = std::min(target.viewHeight, target.bandBottom);
  TriangleSetup<P, D> setup;
  if (!setUpTriangle(corners, top, bottom, setup)) return;
  auto span = [d, target](const RowSpan<P, D>& row) { drawSpan<P>(d, target, row); };
  walkTriangle(setup, top, bottom, span);
}

}  // namespace orlesk::raster
