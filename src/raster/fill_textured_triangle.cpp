// Texels of a 512 x 512 map, coordinates interpolated linearly in screen
// space and sampled at the nearest texel.
#include "raster/reference_fillers.h"
#include "raster/triangle_walker.h"

namespace orlesk::raster {
namespace {

struct TexturedSpan : FixedPointFiller {
  static constexpr std::array kAttributes{Attribute{}, Attribute{}, Attribute{}};  // z, u, v
  Map map;

  // Corner coordinates are 0 to 511 and interpolation never leaves the range
  // of its ends, so the mask changes nothing; it is kept on every fetch so
  // that no value can ever read outside the map.
  uint32_t shade(const auto& v) const {
    const uint32_t index = uint32_t(integerPart(v[2]) * kMapSide + integerPart(v[1]));
    return map[index & kTexelMask];
  }
  __m128i shade4(const auto& lanes) const {
    const __m128i u = _mm_srai_epi32(lanes[1], kFractionBits);
    const __m128i v = _mm_srai_epi32(lanes[2], kFractionBits);
    const __m128i index =
        _mm_and_si128(_mm_add_epi32(_mm_slli_epi32(v, 9), u), _mm_set1_epi32(int32_t(kTexelMask)));
    alignas(16) uint32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_epi32(int32_t(map[i[0]]), int32_t(map[i[1]]), int32_t(map[i[2]]),
                          int32_t(map[i[3]]));
  }
};
static_assert(1 << 9 == kMapSide);

bool coordinateInMap(CoordPair t) {
  const int16_t u = int16_t(t & 0xFFFF), v = int16_t(t >> 16);
  return u >= 0 && v >= 0 && u < kMapSide && v < kMapSide;
}

Corner<TexturedSpan> texturedCorner(ScreenPoint p, CoordPair t, int16_t z) {
  return corner<TexturedSpan>(p, {z, int32_t(t & 0xFFFF), int32_t(t >> 16)});
}

template <SpanPath P>
void fill(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0, CoordPair t1, CoordPair t2,
          int16_t z0, int16_t z1, int16_t z2, Map map, const Target& target) {
  // Past the quick rejection of the walk: wholly below and right of the
  // view, or any coordinate outside the map. Such a face is dropped whole;
  // nothing is wrapped or clamped.
  const auto below = [&](ScreenPoint p) { return pointY(p) >= target.viewHeight; };
  const auto right = [&](ScreenPoint p) { return pointX(p) >= target.width; };
  if (below(p0) && below(p1) && below(p2) && right(p0) && right(p1) && right(p2)) return;
  if (!coordinateInMap(t0) || !coordinateInMap(t1) || !coordinateInMap(t2)) return;
  fillTriangle<P>(
      TexturedSpan{{}, map},
      {texturedCorner(p0, t0, z0), texturedCorner(p1, t1, z1), texturedCorner(p2, t2, z2)}, target);
}

}  // namespace

void fillTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0,
                          CoordPair t1, CoordPair t2, int16_t z0, int16_t z1, int16_t z2, Map map,
                          const Target& target) {
  fill<SpanPath::Fast>(p0, p1, p2, t0, t1, t2, z0, z1, z2, map, target);
}

void reference::fillTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0,
                                     CoordPair t1, CoordPair t2, int16_t z0, int16_t z1, int16_t z2,
                                     Map map, const Target& target) {
  fill<SpanPath::Reference>(p0, p1, p2, t0, t1, t2, z0, z1, z2, map, target);
}

}  // namespace orlesk::raster
