// Signed 24.8 fixed point as the fillers carry it: x along an edge, depth,
// colour channels and map coordinates. Every helper wraps like the 32-bit
// register it stands for, so no input, however wild, reaches undefined
// behaviour; only corners 32768 or more apart ever make use of the wrap.
#pragma once

#include <emmintrin.h>
#ifdef __AVX__
#include <immintrin.h>
#endif

#include <cmath>
#include <cstdint>
#include <limits>

namespace orlesk::raster {

inline constexpr int kFractionBits = 8;
inline constexpr int32_t kFixedOne = 1 << kFractionBits;

// A cleared fixed-point depth cell holds this: 1,280,000 in 24.8.
inline constexpr uint32_t kFixedDepthClear = 0x13880000;
// A cleared float depth cell: 6000.10009765625 in single precision.
inline constexpr uint32_t kFloatDepthClear = 0x45BB80CD;

// A fixed-point depth wins over the stored cell when it is less, both read
// as signed.
inline bool nearer(int32_t z, uint32_t stored) { return z < int32_t(stored); }

// Corner inputs are 16-bit (signed for x, y and z, unsigned for colour
// channels and map coordinates); all of them fit 24.8 without loss, and the
// farthest 16-bit depth, fraction included, is still nearer than a cleared
// cell, so a fresh buffer accepts every first write.
static_assert(int64_t{INT16_MIN} * kFixedOne >= INT32_MIN);
static_assert(int64_t{UINT16_MAX} * kFixedOne <= INT32_MAX);
static_assert(int64_t{INT16_MAX} * kFixedOne + (kFixedOne - 1) < int32_t(kFixedDepthClear));

constexpr int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int32_t wrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
constexpr int32_t wrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// wrapMul lane by lane: the low halves of the unsigned 64-bit products.
inline __m128i wrapMul4(__m128i a, int32_t m) {
  const __m128i b = _mm_set1_epi32(m);
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), b);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// An integer input enters 24.8 as value * 256.
constexpr int32_t toFixed(int32_t v) { return wrapMul(v, kFixedOne); }

// The integer part rounds toward minus infinity: -0.5 has integer part -1.
constexpr int32_t integerPart(int32_t v) { return v >> kFractionBits; }
static_assert(integerPart(-128) == -1 && integerPart(255) == 0);

// Differences of inputs are taken in 16 bits, as the inputs are; corners
// 32768 or more apart wrap here.
constexpr int32_t difference16(int32_t end, int32_t start) {
  return int16_t(uint16_t(uint32_t(end) - uint32_t(start)));
}

// The divisor is a row count or a row width, never 0 nor negative, so the
// quotient truncates toward zero and cannot overflow.
constexpr int32_t divideTruncating(int32_t numerator, int32_t divisor) {
  return numerator / divisor;
}
static_assert(divideTruncating(-7, 2) == -3 && divideTruncating(7, 2) == 3);

// The counts of most rows and edges, so that their reciprocal is a load
// rather than a division; the same correctly rounded 1 / count.
struct Reciprocals {
  static constexpr int kCount = 1024;
  double of[kCount];
  constexpr Reciprocals() : of{} {
    for (int d = 1; d < kCount; ++d) of[d] = 1.0 / d;
  }
};
inline constexpr Reciprocals kReciprocals{};

// A row count or a row width, 0 to 65535, with its reciprocal, so that the
// quotients of every attribute by it cost a multiply each instead of a
// division. It reads as the plain count.
//
// The quotient is exact: for |numerator| <= 2^31 the product with the
// rounded reciprocal lies within 2^-21 of the true quotient q. Moving it
// 2^-18 away from zero puts it past q when q is whole, and keeps it short of
// the next whole number otherwise, as a quotient that is not whole lies at
// least 1/65535 > 2^-16 from one; truncation then gives the integer
// division's result.
class Divisor {
 public:
  static constexpr int32_t kLargest = 65535;
  explicit Divisor(int32_t count)
      : count_(count),
        reciprocal_(count >= 0 && count < kTabled ? kReciprocals.of[count]
                    : count > 0                   ? 1.0 / count
                                                  : 0.0) {}
  operator int32_t() const { return count_; }

  // numerator / count truncated toward zero; count must not be 0.
  int32_t divide(int32_t numerator) const {
    if (count_ > kLargest) return numerator / count_;
    const double q = double(numerator) * reciprocal_;
    return int32_t(q + std::copysign(0x1p-18, q));
  }

  // The same for the four lanes at once, two by two in the same double
  // arithmetic; 0 in every lane for count 0, as fixedSlope has it. Row
  // widths and row counts are 16-bit differences, so the count never
  // exceeds kLargest here.
  __m128i divide4(__m128i numerators) const {
#ifdef __FMA__
    // The product and the move away from zero in one rounding: nearer
    // still to the moved quotient, so it truncates to the same. The move
    // takes the numerator's sign, which the quotient shares.
    const __m256d n = _mm256_cvtepi32_pd(numerators);
    const __m256d away =
        _mm256_or_pd(_mm256_and_pd(n, _mm256_set1_pd(-0.0)), _mm256_set1_pd(0x1p-18));
    return _mm256_cvttpd_epi32(_mm256_fmadd_pd(n, _mm256_set1_pd(reciprocal_), away));
#elif defined(__AVX__)
    // All four lanes in one register of doubles: the same operations.
    const __m256d q = _mm256_mul_pd(_mm256_cvtepi32_pd(numerators), _mm256_set1_pd(reciprocal_));
    const __m256d away =
        _mm256_or_pd(_mm256_and_pd(q, _mm256_set1_pd(-0.0)), _mm256_set1_pd(0x1p-18));
    return _mm256_cvttpd_epi32(_mm256_add_pd(q, away));
#else
    const __m128d r = _mm_set1_pd(reciprocal_);
    const __m128d sign = _mm_set1_pd(-0.0), bias = _mm_set1_pd(0x1p-18);
    const auto half = [&](__m128i n) {
      const __m128d q = _mm_mul_pd(_mm_cvtepi32_pd(n), r);
      return _mm_cvttpd_epi32(_mm_add_pd(q, _mm_or_pd(_mm_and_pd(q, sign), bias)));
    };
    return _mm_unpacklo_epi64(half(numerators), half(_mm_unpackhi_epi64(numerators, numerators)));
#endif
  }

 private:
  static constexpr int kTabled = Reciprocals::kCount;
  int32_t count_;
  double reciprocal_;
};

inline int32_t divideTruncating(int32_t numerator, const Divisor& divisor) {
  return divisor.divide(numerator);
}

// ((end - start) * 256) / count: the slope of an edge per row (count = dy)
// or of a row of integer ends per pixel (count = width), 0 for count 0.
// The 16-bit difference times 256 always fits 32 bits.
constexpr int32_t fixedSlope(int32_t start, int32_t end, int32_t count) {
  return count == 0 ? 0 : divideTruncating(difference16(end, start) * kFixedOne, count);
}
static_assert(fixedSlope(0, 1, 3) == 85 && fixedSlope(1, 0, 3) == -85);

inline int32_t fixedSlope(int32_t start, int32_t end, const Divisor& count) {
  return int32_t(count) == 0 ? 0 : count.divide(difference16(end, start) * kFixedOne);
}

// Real to integer, nearest with ties to even under the default rounding
// mode. A result that does not fit 32 bits (NaN included) becomes INT32_MIN,
// the value the processor's own conversion gives.
template <class Real>
int32_t roundToInt32(Real v) {
  const long long r = std::llrint(v);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) {
    return std::numeric_limits<int32_t>::min();
  }
  return int32_t(r);
}

// The edge slopes of the bump family advance by 255/256 of the exact slope
// per row, formed in single precision and rounded to the nearest integer.
// With dy up to 65535 and differences below 65536 every quotient stays far
// inside 32 bits. Both give 0 for dy = 0.
//
// (end - start) * k with k = 255 * (1 / dy), each product and the quotient
// rounded to single; the difference is the 16-bit one of fixedSlope.
inline int32_t reciprocalSlope255(int32_t start, int32_t end, int32_t dy) {
  if (dy == 0) return 0;
  const float r = 1.0f / float(dy);
  const float k = 255.0f * r;
  return roundToInt32(float(difference16(end, start)) * k);
}

// (end - start) / q with q = dy / 255, in single precision; the difference
// is the plain 32-bit one of the corner values.
inline int32_t quotientSlope255(int32_t start, int32_t end, int32_t dy) {
  if (dy == 0) return 0;
  const float q = float(dy) / 255.0f;
  return roundToInt32(float(wrapSub(end, start)) / q);
}

// The rounded step of a row n pixels wide (n > 0) between two whole 24.8
// ends: their 32-bit (wrapping) difference over n in single precision.
inline int32_t roundedStep(int32_t left, int32_t right, int32_t n) {
  return roundToInt32(float(wrapSub(right, left)) / float(n));
}

// 512 x 512 maps: the mask keeps a texel index inside the map.
inline constexpr int kMapSide = 512;
inline constexpr uint32_t kTexelMask = 0x0003FFFF;
static_assert(kTexelMask == kMapSide * kMapSide - 1);

}  // namespace orlesk::raster
