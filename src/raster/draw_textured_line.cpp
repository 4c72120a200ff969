// A line of texels, the map coordinates and the depth running linearly from
// end to end.
#include "raster/line_walker.h"
#include "raster/reference_fillers.h"

namespace orlesk::raster {
namespace {

// Lanes u, v, unused, z. Coordinates may leave 0 to 511 (a displaced mesh
// keeps coordinates past the map), so the texel index is masked to the map
// on every fetch, as the textured mixes do.
struct TexturedLine {
  Map map;
  uint32_t texel(int32_t u, int32_t v) const {
    return map[(uint32_t(v) * kMapSide + uint32_t(u)) & kTexelMask];
  }
  uint32_t shade(const LineValues& v) const { return texel(integerPart(v[0]), integerPart(v[1])); }
  uint32_t shadeLanes(__m128i lanes) const {
    const __m128i whole = _mm_srai_epi32(lanes, kFractionBits);
    return texel(_mm_cvtsi128_si32(whole), _mm_cvtsi128_si32(_mm_srli_si128(whole, 4)));
  }
};

LineEnd texturedEnd(ScreenPoint p, CoordPair t, int16_t z) {
  return {pointX(p), pointY(p), {int32_t(t & 0xFFFF), int32_t(t >> 16), 0, z}};
}

template <LinePath P>
void draw(ScreenPoint p0, CoordPair t0, int16_t z0, ScreenPoint p1, CoordPair t1, int16_t z1,
          Map map, const Target& target) {
  walkLine<P>(TexturedLine{map}, texturedEnd(p0, t0, z0), texturedEnd(p1, t1, z1), target);
}

}  // namespace

void drawTexturedLine(ScreenPoint p0, CoordPair t0, int16_t z0, ScreenPoint p1, CoordPair t1,
                      int16_t z1, Map map, const Target& target) {
  draw<LinePath::Fast>(p0, t0, z0, p1, t1, z1, map, target);
}

void reference::drawTexturedLine(ScreenPoint p0, CoordPair t0, int16_t z0, ScreenPoint p1,
                                 CoordPair t1, int16_t z1, Map map, const Target& target) {
  draw<LinePath::Reference>(p0, t0, z0, p1, t1, z1, map, target);
}

}  // namespace orlesk::raster
