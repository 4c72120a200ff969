// A line whose blue, green, red and depth run linearly from end to end.

#include "raster/line_walker.h"
#include "raster/pixel_rules.h"

namespace orlesk::raster {
namespace {

// Lanes B, G, R, z. Between two channels of 0 to 255 the values never leave
// that range; packing saturates all the same, in both paths, so that no
// input can carry into a neighbouring byte.
struct GouraudLine {
  uint32_t shade(const LineValues& v) const {
    return channelByte(v[0]) | channelByte(v[1]) << 8 | channelByte(v[2]) << 16;
  }
  // The depth lane packs into the fourth byte, which the mask clears.
  uint32_t shadeLanes(__m128i lanes) const {
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(lanes, kFractionBits), lanes);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) & 0x00FFFFFFu;
  }
};

LineEnd gouraudEnd(ScreenPoint p, ColourCorner c) {
  return {pointX(p), pointY(p), {c.b, c.g, c.r, c.z}};
}

}  // namespace

template <Path P>
void drawGouraudLine(ScreenPoint p0, ColourCorner c0, ScreenPoint p1, ColourCorner c1,
                     const Target& target) {
  walkLine<P>(GouraudLine{}, gouraudEnd(p0, c0), gouraudEnd(p1, c1), target);
}

template decltype(drawGouraudLine<Path::Fast>) drawGouraudLine<Path::Fast>;
template decltype(drawGouraudLine<Path::Reference>) drawGouraudLine<Path::Reference>;

}  // namespace orlesk::raster
