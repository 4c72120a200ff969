// One colour for the whole triangle; only z is carried.
#include "raster/row_span.h"

namespace orlesk::raster {
namespace {

struct FlatSpan : FixedPointFiller {
  // Default rules keep z exact with truncated steps. One value is too few for the single-register
  // storage, so z travels in an array on every path.
  static constexpr std::array kAttributes{Attribute{}};  // z
  uint32_t colour;                                       // fourth byte already 0xFF

  uint32_t shade(const auto&) const { return colour; }
  __m128i shade4(const auto&) const { return _mm_set1_epi32(int32_t(colour)); }
#ifdef __AVX2__
  __m256i shade8(const auto&) const { return _mm256_set1_epi32(int32_t(colour)); }
#endif
};
// Holds through the inherited exact x slope and the default z rules; a rounded step or 255/256
// slope would stop the build here.
static_assert(kWithinCorners<FlatSpan>, "hiddenBehindDepth trusts its bounds");

}  // namespace

template <Path P>
void fillFlatTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1,
                      int16_t z2, uint32_t colour, const Target& target) {
  // Forcing the fourth byte once here, 0x00123456 becoming 0xFF123456, lets every shade return the
  // colour untouched.
  fillTriangle<P>(
      FlatSpan{{}, colour | 0xFF000000u},
      {corner<FlatSpan>(p0, {z0}), corner<FlatSpan>(p1, {z1}), corner<FlatSpan>(p2, {z2})}, target);
}

#ifdef ORLESK_WIDE_LANES
template decltype(fillFlatTriangle<Path::Wide>) fillFlatTriangle<Path::Wide>;
#else
template decltype(fillFlatTriangle<Path::Fast>) fillFlatTriangle<Path::Fast>;
template decltype(fillFlatTriangle<Path::Reference>) fillFlatTriangle<Path::Reference>;
#endif

}  // namespace orlesk::raster
