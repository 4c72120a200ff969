// Environment texels chosen by the interpolated normal and tilted pixel by
// pixel by the local slopes of the bump map.
#include "raster/pixel_rules.h"
#include "raster/row_span.h"

namespace orlesk::raster {
namespace {

struct BumpSpan : FixedPointFiller {
  // The four map coordinates advance along an edge by 255/256 of their
  // change per row, and their row steps are rounded, not truncated; x and z
  // keep the exact rules, so shared edges still meet.
  static constexpr Attribute kCoordinate{.edge = EdgeSlope::Reciprocal255,
                                         .step = RowStep::Rounded};
  static constexpr std::array kAttributes{Attribute{}, kCoordinate, kCoordinate, kCoordinate,
                                          kCoordinate};  // z, u, v, ex, ey
  static constexpr Grouping kGrouping = Grouping::PerPixel;
  Map env;
  HeightMap bump;

  // A tilt off the map gives black, which still takes the depth.
  uint32_t shade(const auto& v) const {
    return bumpedEnvironment(env, bump, v[1], v[2], v[3], v[4]);
  }
};
static_assert(kWithinCorners<BumpSpan>, "hiddenBehindDepth trusts its bounds");

Corner<BumpSpan> bumpCorner(ScreenPoint p, CoordPair t, CoordPair e, int16_t z) {
  return corner<BumpSpan>(
      p, {z, int32_t(t & 0xFFFF), int32_t(t >> 16), int32_t(e & 0xFFFF), int32_t(e >> 16)});
}

}  // namespace

template <Path P>
void fillBumpTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0, CoordPair t1,
                      CoordPair t2, CoordPair e0, CoordPair e1, CoordPair e2, int16_t z0,
                      int16_t z1, int16_t z2, Map env, HeightMap bump, const Target& target) {
  fillTriangle<P>(
      BumpSpan{{}, env, bump},
      {bumpCorner(p0, t0, e0, z0), bumpCorner(p1, t1, e1, z1), bumpCorner(p2, t2, e2, z2)}, target);
}

template decltype(fillBumpTriangle<Path::Fast>) fillBumpTriangle<Path::Fast>;
template decltype(fillBumpTriangle<Path::Reference>) fillBumpTriangle<Path::Reference>;

}  // namespace orlesk::raster
