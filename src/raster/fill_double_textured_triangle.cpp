// The texture times the environment map, byte by byte, fourth byte too.
#include "raster/pixel_rules.h"
#include "raster/row_span.h"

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
  __m128i shade4(const auto& lanes) const {
    return modulate4(texelsAt(texture, lanes[1], lanes[2]), texelsAt(env, lanes[3], lanes[4]));
  }
};
static_assert(kWithinCorners<DoubleTexturedSpan>, "hiddenBehindDepth trusts its bounds");

Corner<DoubleTexturedSpan> doubleTexturedCorner(ScreenPoint p, CoordPair t, CoordPair e,
                                                int16_t z) {
  return corner<DoubleTexturedSpan>(
      p, {z, int32_t(t & 0xFFFF), int32_t(t >> 16), int32_t(e & 0xFFFF), int32_t(e >> 16)});
}

}  // namespace

template <Path P>
void fillDoubleTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0,
                                CoordPair t1, CoordPair t2, CoordPair e0, CoordPair e1,
                                CoordPair e2, int16_t z0, int16_t z1, int16_t z2, Map env,
                                Map texture, const Target& target) {
  fillTriangle<P>(DoubleTexturedSpan{{}, env, texture},
                  {doubleTexturedCorner(p0, t0, e0, z0), doubleTexturedCorner(p1, t1, e1, z1),
                   doubleTexturedCorner(p2, t2, e2, z2)},
                  target);
}

template decltype(fillDoubleTexturedTriangle<Path::Fast>) fillDoubleTexturedTriangle<Path::Fast>;
template decltype(fillDoubleTexturedTriangle<Path::Reference>)
    fillDoubleTexturedTriangle<Path::Reference>;

}  // namespace orlesk::raster
