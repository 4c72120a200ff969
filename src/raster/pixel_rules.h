// Pixel rules that several fillers and lines share: the channel clamp, the
// masked texel fetch, the byte-by-byte product of two colours and the
// bump-tilted environment lookup.
#pragma once

#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdint>

#include "raster/fillers.h"
#include "raster/fixed_point.h"

namespace orlesk::raster {

// The byte of a 24.8 colour channel: its integer part held to 0 to 255, so
// that no channel, however far its corners lie, carries into its neighbour.
inline uint32_t channelByte(int32_t channel) {
  return uint32_t(std::clamp(integerPart(channel), 0, 255));
}

// The texel at the integer parts of 24.8 coordinates u (column) and v
// (row). The index wraps through the mask, so coordinates outside 0 to 511
// read elsewhere in the map, never outside it.
inline uint32_t texelAt(Map map, int32_t u, int32_t v) {
  const int32_t index = wrapAdd(wrapMul(integerPart(v), kMapSide), integerPart(u));
  return map[uint32_t(index) & kTexelMask];
}

// The same for four pixels, one coordinate pair per lane.
inline __m128i texelsAt(Map map, __m128i u, __m128i v) {
  static_assert(1 << 9 == kMapSide);
  const __m128i index =
      _mm_and_si128(_mm_add_epi32(_mm_slli_epi32(_mm_srai_epi32(v, kFractionBits), 9),
                                  _mm_srai_epi32(u, kFractionBits)),
                    _mm_set1_epi32(int32_t(kTexelMask)));
  alignas(16) uint32_t i[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
  return _mm_setr_epi32(int32_t(map[i[0]]), int32_t(map[i[1]]), int32_t(map[i[2]]),
                        int32_t(map[i[3]]));
}

#ifdef __AVX2__
// The same for eight lanes, with eight plain loads: a gather is slower.
[[gnu::always_inline]] inline __m256i texelsAt(Map map, __m256i u, __m256i v) {
  const __m256i index =
      _mm256_and_si256(_mm256_add_epi32(_mm256_slli_epi32(_mm256_srai_epi32(v, kFractionBits), 9),
                                        _mm256_srai_epi32(u, kFractionBits)),
                       _mm256_set1_epi32(int32_t(kTexelMask)));
  alignas(32) uint32_t i[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
  return _mm256_setr_epi32(int32_t(map[i[0]]), int32_t(map[i[1]]), int32_t(map[i[2]]),
                           int32_t(map[i[3]]), int32_t(map[i[4]]), int32_t(map[i[5]]),
                           int32_t(map[i[6]]), int32_t(map[i[7]]));
}
#endif

// Each byte of both colours multiplied and divided by 256, rounded down:
// 255 times 255 gives 254, and a 0 in either gives 0. Four pixels at once:
// the 16 byte pairs as 16-bit products, shifted down by 8 and packed back
// (no product exceeds 254 after the shift).
inline __m128i modulate4(__m128i a, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
  const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
  return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

inline uint32_t modulate(uint32_t a, uint32_t b) {
  return uint32_t(
      _mm_cvtsi128_si32(modulate4(_mm_cvtsi32_si128(int32_t(a)), _mm_cvtsi32_si128(int32_t(b)))));
}

// The environment texel under a normal tilted by the bump map, or 0 (black,
// fourth byte 0) when the tilt leaves the map. u and v (24.8) address the
// bump map; its horizontal slope moves the column and its vertical slope
// the row. The environment pair enters transposed: ex picks the row, ey the
// column. The four neighbours wrap through the mask like one long line, so
// column 0 takes its left neighbour from the end of the row above and row 0
// its upper one from row 511.
inline uint32_t bumpedEnvironment(Map env, HeightMap bump, int32_t u, int32_t v, int32_t ex,
                                  int32_t ey) {
  const uint32_t i = uint32_t(wrapAdd(wrapMul(integerPart(v), kMapSide), integerPart(u)));
  const auto height = [&](uint32_t k) { return int32_t(bump[k & kTexelMask]); };
  const int32_t sx = height(i - 1) - height(i + 1);
  const int32_t sy = height(i - kMapSide) - height(i + kMapSide);
  // Integer parts of 24.8 values lie within +-2^23, so the sums cannot wrap.
  const int32_t column = integerPart(ey) + sx;
  const int32_t row = integerPart(ex) + sy;
  if (uint32_t(column) >= uint32_t(kMapSide) || uint32_t(row) >= uint32_t(kMapSide)) return 0;
  return env[row * kMapSide + column];
}

}  // namespace orlesk::raster
