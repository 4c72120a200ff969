// Only the wide build has this: two faces fill the four doubles of a
// 256-bit register where one face fills the two of a 128-bit one.
#ifdef ORLESK_WIDE_LANES
#include "raster/mean_cells.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace orlesk::raster {
namespace {

// x and y of vector v0, then of v1, as four doubles.
[[gnu::always_inline]] inline __m256d twoPairs(const float* normals, uint16_t v0, uint16_t v1) {
  const __m128 low =
      _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(normals + 3 * v0)));
  return _mm256_cvtps_pd(_mm_loadh_pi(low, reinterpret_cast<const __m64*>(normals + 3 * v1)));
}

// The cells of faces f and g (which may be f again).
[[gnu::always_inline]] inline void twoCells(const float* normals, const uint16_t* f,
                                            const uint16_t* g, uint32_t& cellF, uint32_t& cellG) {
  const __m256d a = twoPairs(normals, f[0], g[0]);
  const __m256d b = twoPairs(normals, f[1], g[1]);
  const __m256d c = twoPairs(normals, f[2], g[2]);
  const __m256d magnitude = _mm256_set1_pd(-0.0);
  const __m256d largest =
      _mm256_max_pd(_mm256_max_pd(_mm256_andnot_pd(magnitude, a), _mm256_andnot_pd(magnitude, b)),
                    _mm256_andnot_pd(magnitude, c));
  const __m256d v =
      _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(a, b), c), _mm256_set1_pd(85)),
                    _mm256_set1_pd(255));
  const __m256d shift = _mm256_set1_pd(0x1p52);
  const __m256d r =
      _mm256_sub_pd(_mm256_add_pd(_mm256_max_pd(v, _mm256_setzero_pd()), shift), shift);
  const __m256d off = _mm256_andnot_pd(magnitude, _mm256_sub_pd(v, r));
  // Every comparison is false for NaN, so a NaN lane is not settled.
  const __m256d settled =
      _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(largest, _mm256_set1_pd(4.0), _CMP_LE_OQ),
                                  _mm256_cmp_pd(v, _mm256_set1_pd(-0.5), _CMP_GT_OQ)),
                    _mm256_and_pd(_mm256_cmp_pd(v, _mm256_set1_pd(511.5), _CMP_LT_OQ),
                                  _mm256_cmp_pd(off, _mm256_set1_pd(0.5 - 0x1p-20), _CMP_LT_OQ)));
  const __m128i index = _mm256_cvttpd_epi32(r);  // x and y of f, then of g
  const __m128i cell = _mm_add_epi32(_mm_slli_epi32(index, 9), _mm_srli_epi64(index, 32));
  const int lanes = _mm256_movemask_pd(settled);
  cellF = (lanes & 3) == 3 ? uint32_t(_mm_cvtsi128_si32(cell)) : kUnsettledCell;
  cellG = (lanes & 12) == 12 ? uint32_t(_mm_extract_epi32(cell, 2)) : kUnsettledCell;
}

}  // namespace

template <Path P>
void meanNormalCells(const float* normals, const uint16_t* corners, std::size_t count,
                     uint32_t* cells) {
  static_assert(P == Path::Wide, "one face at a time needs no lanes of its own");
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2)
    twoCells(normals, corners + 3 * i, corners + 3 * i + 3, cells[i], cells[i + 1]);
  if (i < count) {
    uint32_t unused;
    twoCells(normals, corners + 3 * i, corners + 3 * i, cells[i], unused);
  }
}

template decltype(meanNormalCells<Path::Wide>) meanNormalCells<Path::Wide>;

}  // namespace orlesk::raster
#endif
