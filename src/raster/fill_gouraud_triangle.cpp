// Blue, green and red interpolated independently between the corners.
#include <bit>
#include <cstddef>

#include "raster/pixel_rules.h"
#include "raster/row_span.h"

namespace orlesk::raster {
namespace {

struct GouraudSpan : FixedPointFiller {
  // A channel reaches each row as a whole number and stays whole when the
  // row is clipped at the left. That clip rounds down, so a falling channel
  // can start one unit low and end at -1 where its corners end at 0: every
  // channel is packed with saturation, never wrapped.
  static constexpr Attribute kChannel{.end = RowEnd::IntegerPart, .clip = LeftClip::WholeUnits};
  static constexpr std::array kAttributes{Attribute{}, kChannel, kChannel, kChannel};  // z, B, G, R

  uint32_t shade(const auto& v) const {
    return channelByte(v[1]) | channelByte(v[2]) << 8 | channelByte(v[3]) << 16 | 0xFF000000u;
  }

  // Signed then unsigned saturation clamps any 32-bit integer part to 0 to
  // 255. The words B0..B3 R0..R3 and G0..G3 FF..FF interleave into pairs
  // BG and RA, which pack to the bytes B0 G0 .. B3 G3 R0 FF .. R3 FF; one
  // more interleave of the halves gives four B, G, R, FF pixels.
  __m128i shade4(const auto& lanes) const {
    const __m128i b = _mm_srai_epi32(lanes[1], kFractionBits);
    const __m128i g = _mm_srai_epi32(lanes[2], kFractionBits);
    const __m128i r = _mm_srai_epi32(lanes[3], kFractionBits);
    const __m128i br = _mm_packs_epi32(b, r);
    const __m128i ga = _mm_packs_epi32(g, _mm_set1_epi32(0xFF));
    const __m128i bytes = _mm_packus_epi16(_mm_unpacklo_epi16(br, ga), _mm_unpackhi_epi16(br, ga));
    return _mm_unpacklo_epi16(bytes, _mm_srli_si128(bytes, 8));
  }
  // The same from four pixels of one register each ({z, B, G, R}): packed
  // with the same saturation, each pixel's bytes are z B G R, and z is
  // shifted out.
  __m128i shadePixels(__m128i p0, __m128i p1, __m128i p2, __m128i p3) const {
    const auto integer = [](__m128i p) { return _mm_srai_epi32(p, kFractionBits); };
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(integer(p0), integer(p1)),
                                           _mm_packs_epi32(integer(p2), integer(p3)));
    return _mm_or_si128(_mm_srli_epi32(bytes, 8), _mm_set1_epi32(int32_t(0xFF000000u)));
  }
#ifdef __AVX2__
  // The same in each half of eight lanes.
  __m256i shade8(const __m256i* lanes) const {
    const __m256i b = _mm256_srai_epi32(lanes[1], kFractionBits);
    const __m256i g = _mm256_srai_epi32(lanes[2], kFractionBits);
    const __m256i r = _mm256_srai_epi32(lanes[3], kFractionBits);
    const __m256i br = _mm256_packs_epi32(b, r);
    const __m256i ga = _mm256_packs_epi32(g, _mm256_set1_epi32(0xFF));
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_unpacklo_epi16(br, ga), _mm256_unpackhi_epi16(br, ga));
    return _mm256_unpacklo_epi16(bytes, _mm256_srli_si256(bytes, 8));
  }
#endif
};
static_assert(kWithinCorners<GouraudSpan>, "hiddenBehindDepth trusts its bounds");

// {z, b, g, r} from the corner's b, g, r, z words in one register: the
// channels widened unsigned, the depth signed.
Corner<GouraudSpan> gouraudCorner(ScreenPoint p, ColourCorner c) {
  static_assert(sizeof(ColourCorner) == 8 && offsetof(ColourCorner, z) == 6);
  const __m128i words =
      _mm_shufflelo_epi16(_mm_cvtsi64_si128(std::bit_cast<int64_t>(c)), _MM_SHUFFLE(2, 1, 0, 3));
  const __m128i high = _mm_unpacklo_epi16(_mm_setzero_si128(), words);
  const __m128i depthLane = _mm_setr_epi32(-1, 0, 0, 0);
  const __m128i value = select(depthLane, _mm_srai_epi32(high, 16), _mm_srli_epi32(high, 16));
  return corner<GouraudSpan>(p, valuesOf<GouraudSpan>(value));
}

}  // namespace

template <Path P>
void fillGouraudTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, ColourCorner c0,
                         ColourCorner c1, ColourCorner c2, const Target& target) {
  fillTriangle<P>(GouraudSpan{},
                  {gouraudCorner(p0, c0), gouraudCorner(p1, c1), gouraudCorner(p2, c2)}, target);
}

#ifdef ORLESK_WIDE_LANES
template decltype(fillGouraudTriangle<Path::Wide>) fillGouraudTriangle<Path::Wide>;
#else
template decltype(fillGouraudTriangle<Path::Fast>) fillGouraudTriangle<Path::Fast>;
template decltype(fillGouraudTriangle<Path::Reference>) fillGouraudTriangle<Path::Reference>;
#endif

}  // namespace orlesk::raster
