// The bump-tilted environment texel times a texture texel; the bump map and
// the texture each have their own pair of coordinates.
#include "raster/pixel_rules.h"
#include "raster/row_span.h"

namespace orlesk::raster {
namespace {

struct BumpTexturedSpan : FixedPointFiller {
  // Every edge slope, x and z included, is 255/256 of the exact one and
  // every row step is rounded, z included. Each face still walks a shared
  // edge from its upper corner with the same slope, so faces meet.
  static constexpr EdgeSlope kXSlope = EdgeSlope::Quotient255;
  static constexpr Attribute kValue{.edge = EdgeSlope::Quotient255, .step = RowStep::Rounded};
  static constexpr std::array kAttributes{kValue, kValue, kValue, kValue,
                                          kValue, kValue, kValue};  // z, u, v, ex, ey, s, t
  static constexpr Grouping kGrouping = Grouping::PerPixel;
  Map texture;
  Map env;
  HeightMap bump;

  // A tilt off the map stays black without a texture read.
  uint32_t shade(const auto& v) const {
    const uint32_t e = bumpedEnvironment(env, bump, v[1], v[2], v[3], v[4]);
    return e == 0 ? 0 : modulate(e, texelAt(texture, v[5], v[6]));
  }
};

Corner<BumpTexturedSpan> bumpTexturedCorner(ScreenPoint p, CoordPair b, CoordPair e, int16_t z,
                                            CoordPair c) {
  return corner<BumpTexturedSpan>(p, {z, int32_t(b & 0xFFFF), int32_t(b >> 16), int32_t(e & 0xFFFF),
                                      int32_t(e >> 16), int32_t(c & 0xFFFF), int32_t(c >> 16)});
}

}  // namespace

template <Path P>
void fillBumpTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair b0,
                              CoordPair b1, CoordPair b2, CoordPair e0, CoordPair e1, CoordPair e2,
                              int16_t z0, int16_t z1, int16_t z2, Map texture, CoordPair c0,
                              CoordPair c1, CoordPair c2, Map env, HeightMap bump,
                              const Target& target) {
  fillTriangle<P>(BumpTexturedSpan{{}, texture, env, bump},
                  {bumpTexturedCorner(p0, b0, e0, z0, c0), bumpTexturedCorner(p1, b1, e1, z1, c1),
                   bumpTexturedCorner(p2, b2, e2, z2, c2)},
                  target);
}

template decltype(fillBumpTexturedTriangle<Path::Fast>) fillBumpTexturedTriangle<Path::Fast>;
template decltype(fillBumpTexturedTriangle<Path::Reference>)
    fillBumpTexturedTriangle<Path::Reference>;

}  // namespace orlesk::raster
