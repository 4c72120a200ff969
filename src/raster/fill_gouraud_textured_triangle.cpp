// The texture times a colour interpolated between the corners.

#include "raster/pixel_rules.h"
#include "raster/row_span.h"

namespace orlesk::raster {
namespace {

struct GouraudTexturedSpan : FixedPointFiller {
  // Unlike the plain Gouraud triangle the channels reach the rows whole,
  // fraction included, and a left clip moves them exactly.
  static constexpr std::array kAttributes{Attribute{}, Attribute{}, Attribute{}, Attribute{},
                                          Attribute{}, Attribute{}};  // z, B, G, R, u, v
  static constexpr Grouping kGrouping = Grouping::PerPixel;
  Map texture;

  // Truncated steps keep a channel between its corners, 0 to 255; the clamp
  // only holds that for corners outside it. The fourth byte is 0.
  uint32_t shade(const auto& v) const {
    const uint32_t colour = channelByte(v[1]) | channelByte(v[2]) << 8 | channelByte(v[3]) << 16;
    return modulate(texelAt(texture, v[4], v[5]), colour);
  }
};
static_assert(kWithinCorners<GouraudTexturedSpan>, "hiddenBehindDepth trusts its bounds");

Corner<GouraudTexturedSpan> gouraudTexturedCorner(ScreenPoint p, ColourCorner c, CoordPair t) {
  return corner<GouraudTexturedSpan>(p,
                                     {c.z, c.b, c.g, c.r, int32_t(t & 0xFFFF), int32_t(t >> 16)});
}

}  // namespace

template <Path P>
void fillGouraudTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, ColourCorner c0,
                                 ColourCorner c1, ColourCorner c2, CoordPair t0, CoordPair t1,
                                 CoordPair t2, Map texture, const Target& target) {
  fillTriangle<P>(GouraudTexturedSpan{{}, texture},
                  {gouraudTexturedCorner(p0, c0, t0), gouraudTexturedCorner(p1, c1, t1),
                   gouraudTexturedCorner(p2, c2, t2)},
                  target);
}

template decltype(fillGouraudTexturedTriangle<Path::Fast>) fillGouraudTexturedTriangle<Path::Fast>;
template decltype(fillGouraudTexturedTriangle<Path::Reference>)
    fillGouraudTexturedTriangle<Path::Reference>;

}  // namespace orlesk::raster
