// A line of texels, the map coordinates and the depth running linearly from
// end to end.
#include "raster/line_walker.h"
#include "raster/pixel_rules.h"

namespace orlesk::raster {
namespace {

// Lanes u, v, unused, z. Coordinates may leave 0 to 511 (a displaced mesh
// keeps coordinates past the map), so the texel index is masked to the map
// on every fetch, as the textured mixes do.
struct TexturedLine {
  Map map;
  uint32_t shade(const LineValues& v) const { return texelAt(map, v[0], v[1]); }
  uint32_t shadeLanes(__m128i lanes) const {
    return texelAt(map, _mm_cvtsi128_si32(lanes), _mm_cvtsi128_si32(_mm_srli_si128(lanes, 4)));
  }
};

LineEnd texturedEnd(ScreenPoint p, CoordPair t, int16_t z) {
  return {pointX(p), pointY(p), {int32_t(t & 0xFFFF), int32_t(t >> 16), 0, z}};
}

}  // namespace

template <Path P>
void drawTexturedLine(ScreenPoint p0, CoordPair t0, int16_t z0, ScreenPoint p1, CoordPair t1,
                      int16_t z1, Map map, const Target& target) {
  walkLine<P>(TexturedLine{map}, texturedEnd(p0, t0, z0), texturedEnd(p1, t1, z1), target);
}

template decltype(drawTexturedLine<Path::Fast>) drawTexturedLine<Path::Fast>;
template decltype(drawTexturedLine<Path::Reference>) drawTexturedLine<Path::Reference>;

}  // namespace orlesk::raster
