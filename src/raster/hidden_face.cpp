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

// Lanes of depth cells: four in SSE2, eight in the wide build.
struct FourLanes {
  using Cells = __m128i;
  static constexpr int kCount = 4;
  static Cells all(int32_t v) { return _mm_set1_epi32(v); }
  static Cells numbered() { return _mm_setr_epi32(0, 1, 2, 3); }
  static Cells load(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static Cells add(Cells a, Cells b) { return _mm_add_epi32(a, b); }
  static Cells greater(Cells a, Cells b) { return _mm_cmpgt_epi32(a, b); }
  static Cells both(Cells a, Cells b) { return _mm_and_si128(a, b); }
  static Cells either(Cells a, Cells b) { return _mm_or_si128(a, b); }
  static bool any(Cells a) { return _mm_movemask_epi8(a) != 0; }
};
#ifdef __AVX2__
struct EightLanes {
  using Cells = __m256i;
  static constexpr int kCount = 8;
  static Cells all(int32_t v) { return _mm256_set1_epi32(v); }
  static Cells numbered() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  static Cells load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static Cells add(Cells a, Cells b) { return _mm256_add_epi32(a, b); }
  static Cells greater(Cells a, Cells b) { return _mm256_cmpgt_epi32(a, b); }
  static Cells both(Cells a, Cells b) { return _mm256_and_si256(a, b); }
  static Cells either(Cells a, Cells b) { return _mm256_or_si256(a, b); }
  static bool any(Cells a) { return !_mm256_testz_si256(a, a); }
};
#endif

// The same answer a group of lanes at a time along each row of the box. A
// group that would run past the row's end is moved left to end there; only
// a box narrower than a group has lanes outside it, and those are masked
// off.
template <class L>
[[gnu::always_inline]] inline bool coveredByGroups(const Box& box, const Target& t) {
  constexpr int n = L::kCount;
  if (t.width < n) return coveredCellByCell(box, t);
  const auto nearest = L::all(box.nearest);
  const auto farther = [&](const uint32_t* cells) { return L::greater(L::load(cells), nearest); };
  const std::size_t pitch = std::size_t(t.width);
  const uint32_t* row = t.depth + std::size_t(box.top) * pitch;
  const int width = box.right - box.left, last = box.right - n;
  if (width < n) {
    // Most faces of a fine mesh: one group a row.
    const int first = std::max(last, 0);
    const auto column = L::add(L::numbered(), L::all(first));
    const auto inBox =
        L::both(L::greater(column, L::all(box.left - 1)), L::greater(L::all(box.right), column));
    for (int y = box.top; y < box.bottom; ++y, row += pitch)
      if (L::any(L::both(farther(row + first), inBox))) return false;
    return true;
  }
  if (width <= 2 * n) {
    // Two groups, from the box's left end and to its right end.
    for (int y = box.top; y < box.bottom; ++y, row += pitch)
      if (L::any(L::either(farther(row + box.left), farther(row + last)))) return false;
    return true;
  }
  for (int y = box.top; y < box.bottom; ++y, row += pitch) {
    auto far = farther(row + last);
    for (int x = box.left; x < last; x += n) far = L::either(far, farther(row + x));
    if (L::any(far)) return false;
  }
  return true;
}

}  // namespace

template <Path P>
bool hiddenBehindDepth(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1,
                       int16_t z2, const Target& t, Ties ties) {
  Box box;
  const Bound bound = boxOf(p0, p1, p2, z0, z1, z2, t, box);
  if (bound != Bound::Cells) return bound == Bound::Empty;
  // A cell nearer than the bound by at least 1/256 is strictly nearer.
  if (ties == Ties::MayWin) box.nearest -= 1;
  if constexpr (P == Path::Reference) {
    return coveredCellByCell(box, t);
  } else if constexpr (P == Path::Wide) {
#ifdef __AVX2__
    return coveredByGroups<EightLanes>(box, t);
#else
    static_assert(P != Path::Wide, "the wide path is built with 256-bit lanes");
#endif
  } else {
    return coveredByGroups<FourLanes>(box, t);
  }
}

#ifdef ORLESK_WIDE_LANES
template decltype(hiddenBehindDepth<Path::Wide>) hiddenBehindDepth<Path::Wide>;
#else
template decltype(hiddenBehindDepth<Path::Fast>) hiddenBehindDepth<Path::Fast>;
template decltype(hiddenBehindDepth<Path::Reference>) hiddenBehindDepth<Path::Reference>;
#endif

}  // namespace orlesk::raster
