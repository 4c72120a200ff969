// The texture times the environment map, byte by byte, fourth byte too.
#include "raster/pixel_rules.h"
#include "raster/reference_fillers.h"
#include "raster/triangle_walker.h"

namespace orlesk::raster {
namespace {

struct DoubleTexturedSpan : FixedPointFiller {
  // The map coordinates take the bump family's 255/256 edge slopes and
  // rounded row steps; x and z keep the exact rules.
  static constexpr Attribute kCoordinate{.edge = EdgeSlope::Reciprocal255,
                                         .step = RowStep::Rounded};
  static constexpr std::array kAttributes{Attribute{}, kCoordinate, kCoordinate, kCoordinate,
                                          kCoordinate};  // z, u, v, ex, ey
  Map env;
  Map texture;

  // Both indices wrap through the mask; the environment pair enters as the
  // affine environment mode takes it, ey picking the row.
  uint32_t shade(const auto& v) const {
    return modulate(texelAt(texture, v[1], v[2]), texelAt(env, v[3], v[4]));
  }
  static __m128i fetch4(Map map, __m128i u, __m128i v) {
    const __m128i index =
        _mm_and_si128(_mm_add_epi32(_mm_slli_epi32(_mm_srai_epi32(v, kFractionBits), 9),
                                    _mm_srai_epi32(u, kFractionBits)),
                      _mm_set1_epi32(int32_t(kTexelMask)));
    alignas(16) uint32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_epi32(int32_t(map[i[0]]), int32_t(map[i[1]]), int32_t(map[i[2]]),
                          int32_t(map[i[3]]));
  }
  __m128i shade4(const auto& lanes) const {
    return modulate4(fetch4(texture, lanes[1], lanes[2]), fetch4(env, lanes[3], lanes[4]));
  }
};
static_assert(1 << 9 == kMapSide);

Corner<DoubleTexturedSpan> doubleTexturedCorner(ScreenPoint p, CoordPair t, CoordPair e,
                                                int16_t z) {
  return corner<DoubleTexturedSpan>(
      p, {z, int32_t(t & 0xFFFF), int32_t(t >> 16), int32_t(e & 0xFFFF), int32_t(e >> 16)});
}

template <SpanPath P>
void fill(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0, CoordPair t1, CoordPair t2,
          CoordPair e0, CoordPair e1, CoordPair e2, int16_t z0, int16_t z1, int16_t z2, Map env,
          Map texture, const Target& target) {
  fillTriangle<P>(DoubleTexturedSpan{{}, env, texture},
                  {doubleTexturedCorner(p0, t0, e0, z0), doubleTexturedCorner(p1, t1, e1, z1),
                   doubleTexturedCorner(p2, t2, e2, z2)},
                  target);
}

}  // namespace

void fillDoubleTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0,
                                CoordPair t1, CoordPair t2, CoordPair e0, CoordPair e1,
                                CoordPair e2, int16_t z0, int16_t z1, int16_t z2, Map env,
                                Map texture, const Target& target) {
  fill<SpanPath::Fast>(p0, p1, p2, t0, t1, t2, e0, e1, e2, z0, z1, z2, env, texture, target);
}

void reference::fillDoubleTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2,
                                           CoordPair t0, CoordPair t1, CoordPair t2, CoordPair e0,
                                           CoordPair e1, CoordPair e2, int16_t z0, int16_t z1,
                                           int16_t z2, Map env, Map texture, const Target& target) {
  fill<SpanPath::Reference>(p0, p1, p2, t0, t1, t2, e0, e1, e2, z0, z1, z2, env, texture, target);
}

}  // namespace orlesk::raster
