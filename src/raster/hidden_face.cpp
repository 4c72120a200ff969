// The test that lets a face behind what is already drawn be left out before
// its set-up. A filler that keeps depth and x within its corners
// (`kWithinCorners`) writes only cells of the box its corners span, and
// only depths no less than its nearest corner's: if every cell of that box
// already holds a depth no farther than that, nothing it draws can pass.
#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/fillers.h"
#include "raster/fixed_point.h"

namespace orlesk::raster {
namespace {

// The cells a face may write, rows top to bottom - 1 and columns left to
// right - 1, and the least depth it may write there.
struct Box {
  int top, bottom, left, right;
  int32_t nearest;
};

enum class Bound { Empty, Cells, Unknown };

// Corners 32768 or more apart wrap in the fillers' 16-bit differences, and
// then their values may leave the corners' range: nothing is claimed.
[[gnu::always_inline]] inline Bound boxOf(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2,
                                          int16_t z0, int16_t z1, int16_t z2, const Target& t,
                                          Box& box) {
  const int xa = pointX(p0), xb = pointX(p1), xc = pointX(p2);
  const int ya = pointY(p0), yb = pointY(p1), yc = pointY(p2);
  const int least = std::min({xa, xb, xc}), greatest = std::max({xa, xb, xc});
  const int nearest = std::min({z0, z1, z2}), farthest = std::max({z0, z1, z2});
  if (greatest - least >= 32768 || farthest - nearest >= 32768) return Bound::Unknown;
  box.left = std::max(least, 0);
  box.right = std::min(greatest, t.width);
  box.top = std::max({std::min({ya, yb, yc}), t.bandTop, 0});
  box.bottom = std::min({std::max({ya, yb, yc}), t.viewHeight, t.bandBottom});
  box.nearest = toFixed(nearest);
  return box.left >= box.right || box.top >= box.bottom ? Bound::Empty : Bound::Cells;
}

// Cell by cell: any cell farther than the nearest depth might take a pixel.
[[gnu::always_inline]] inline bool coveredCellByCell(const Box& box, const Target& t) {
  for (int y = box.top; y < box.bottom; ++y) {
    const uint32_t* row = t.depth + std::size_t(y) * std::size_t(t.width);
    for (int x = box.left; x < box.right; ++x)
      if (nearer(box.nearest, row[x])) return false;
  }
  return true;
}

}  // namespace

template <Path P>
bool hiddenBehindDepth(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1,
                       int16_t z2, const Target& t) {
  Box box;
  const Bound bound = boxOf(p0, p1, p2, z0, z1, z2, t, box);
  if (bound != Bound::Cells) return bound == Bound::Empty;
  if constexpr (P == Path::Reference) {
    return coveredCellByCell(box, t);
  } else {
    // Groups of lanes along each row of the box; one that would run past
    // the row's end is moved left to end there, and lanes outside the box
    // are masked off, so that the answer is the cell-by-cell one.
#ifdef __AVX2__
    constexpr int kLanes = P == Path::Wide ? 8 : 4;
#else
    static_assert(P != Path::Wide, "the wide path is built with 256-bit lanes");
    constexpr int kLanes = 4;
#endif
    if (t.width < kLanes) return coveredCellByCell(box, t);
    const auto groupAt = [&](int x) { return std::max(std::min(x, box.right - kLanes), 0); };
    const std::size_t pitch = std::size_t(t.width);
    const uint32_t* row = t.depth + std::size_t(box.top) * pitch;
    // Most faces of a fine mesh are at most two groups wide: the first from
    // the box's left end, the second ending at its right end.
    const int second = groupAt(box.right), first = std::min(box.left, second);
    const bool narrow = box.right - box.left <= 2 * kLanes;
#ifdef __AVX2__
    if constexpr (P == Path::Wide) {
      const __m256i nearest = _mm256_set1_epi32(box.nearest),
                    lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
      const __m256i left = _mm256_set1_epi32(box.left - 1), right = _mm256_set1_epi32(box.right);
      const auto inBox = [&](int x) {
        const __m256i column = _mm256_add_epi32(lane, _mm256_set1_epi32(x));
        return _mm256_and_si256(_mm256_cmpgt_epi32(column, left),
                                _mm256_cmpgt_epi32(right, column));
      };
      const auto farther = [&](const uint32_t* cells, __m256i mask) {
        const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells));
        return _mm256_and_si256(_mm256_cmpgt_epi32(stored, nearest), mask);
      };
      if (narrow) {
        const __m256i firstLanes = inBox(first), secondLanes = inBox(second);
        for (int y = box.top; y < box.bottom; ++y, row += pitch) {
          const __m256i far =
              _mm256_or_si256(farther(row + first, firstLanes), farther(row + second, secondLanes));
          if (!_mm256_testz_si256(far, far)) return false;
        }
        return true;
      }
      for (int y = box.top; y < box.bottom; ++y, row += pitch) {
        __m256i far = _mm256_setzero_si256();
        for (int x = box.left; x < box.right; x += kLanes)
          far = _mm256_or_si256(far, farther(row + groupAt(x), inBox(groupAt(x))));
        if (!_mm256_testz_si256(far, far)) return false;
      }
      return true;
    }
#endif
    const __m128i nearest = _mm_set1_epi32(box.nearest), lane = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i left = _mm_set1_epi32(box.left - 1), right = _mm_set1_epi32(box.right);
    const auto inBox = [&](int x) {
      const __m128i column = _mm_add_epi32(lane, _mm_set1_epi32(x));
      return _mm_and_si128(_mm_cmpgt_epi32(column, left), _mm_cmplt_epi32(column, right));
    };
    const auto farther = [&](const uint32_t* cells, __m128i mask) {
      const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
      return _mm_and_si128(_mm_cmpgt_epi32(stored, nearest), mask);
    };
    if (narrow) {
      const __m128i firstLanes = inBox(first), secondLanes = inBox(second);
      for (int y = box.top; y < box.bottom; ++y, row += pitch) {
        const __m128i far =
            _mm_or_si128(farther(row + first, firstLanes), farther(row + second, secondLanes));
        if (_mm_movemask_epi8(far) != 0) return false;
      }
      return true;
    }
    for (int y = box.top; y < box.bottom; ++y, row += pitch) {
      __m128i far = _mm_setzero_si128();
      for (int x = box.left; x < box.right; x += kLanes)
        far = _mm_or_si128(far, farther(row + groupAt(x), inBox(groupAt(x))));
      if (_mm_movemask_epi8(far) != 0) return false;
    }
    return true;
  }
}

#ifdef ORLESK_WIDE_LANES
template decltype(hiddenBehindDepth<Path::Wide>) hiddenBehindDepth<Path::Wide>;
#else
template decltype(hiddenBehindDepth<Path::Fast>) hiddenBehindDepth<Path::Fast>;
template decltype(hiddenBehindDepth<Path::Reference>) hiddenBehindDepth<Path::Reference>;
#endif

}  // namespace orlesk::raster
