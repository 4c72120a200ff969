// Texels of a 512 x 512 map, coordinates interpolated linearly in screen
// space and sampled at the nearest texel.
#include "raster/pixel_rules.h"
#include "raster/row_span.h"

namespace orlesk::raster {
namespace {

struct TexturedSpan : FixedPointFiller {
  static constexpr std::array kAttributes{Attribute{}, Attribute{}, Attribute{}};  // z, u, v
  Map map;

  // Corner coordinates are 0 to 511 and interpolation never leaves the range
  // of its ends, so the mask changes nothing; it is kept on every fetch so
  // that no value can ever read outside the map.
  uint32_t shade(const auto& v) const { return texelAt(map, v[1], v[2]); }
  __m128i shade4(const auto& lanes) const { return texelsAt(map, lanes[1], lanes[2]); }
#ifdef __AVX2__
  __m256i shade8(const __m256i* lanes) const { return texelsAt(map, lanes[1], lanes[2]); }
#endif
};
static_assert(kWithinCorners<TexturedSpan>, "hiddenBehindDepth trusts its bounds");
static_assert(kMapSide == 512, "coordinatesInMap keeps to the map");

Corner<TexturedSpan> texturedCorner(ScreenPoint p, CoordPair t, int16_t z) {
  return corner<TexturedSpan>(p, {z, int32_t(t & 0xFFFF), int32_t(t >> 16)});
}

}  // namespace

template <Path P>
void fillTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0,
                          CoordPair t1, CoordPair t2, int16_t z0, int16_t z1, int16_t z2, Map map,
                          const Target& target) {
  // Past the quick rejection of the walk: wholly below and right of the
  // view, or any coordinate outside the map. Such a face is dropped whole;
  // nothing is wrapped or clamped.
  const auto below = [&](ScreenPoint p) { return pointY(p) >= target.viewHeight; };
  const auto right = [&](ScreenPoint p) { return pointX(p) >= target.width; };
  if (below(p0) && below(p1) && below(p2) && right(p0) && right(p1) && right(p2)) return;
  if (!coordinatesInMap(t0, t1, t2)) return;
  fillTriangle<P>(
      TexturedSpan{{}, map},
      {texturedCorner(p0, t0, z0), texturedCorner(p1, t1, z1), texturedCorner(p2, t2, z2)}, target);
}

#ifdef ORLESK_WIDE_LANES
template decltype(fillTexturedTriangle<Path::Wide>) fillTexturedTriangle<Path::Wide>;
#else
template decltype(fillTexturedTriangle<Path::Fast>) fillTexturedTriangle<Path::Fast>;
template decltype(fillTexturedTriangle<Path::Reference>) fillTexturedTriangle<Path::Reference>;
#endif

}  // namespace orlesk::raster
