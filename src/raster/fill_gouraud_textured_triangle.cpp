// The texture times a colour interpolated between the corners.
#include <algorithm>

#include "raster/pixel_rules.h"
#include "raster/reference_fillers.h"
#include "raster/triangle_walker.h"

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
  static uint32_t byteOf(int32_t channel) {
    return uint32_t(std::clamp(integerPart(channel), 0, 255));
  }
  uint32_t shade(const auto& v) const {
    const uint32_t colour = byteOf(v[1]) | byteOf(v[2]) << 8 | byteOf(v[3]) << 16;
    return modulate(texelAt(texture, v[4], v[5]), colour);
  }
};

Corner<GouraudTexturedSpan> gouraudTexturedCorner(ScreenPoint p, ColourCorner c, CoordPair t) {
  return corner<GouraudTexturedSpan>(p,
                                     {c.z, c.b, c.g, c.r, int32_t(t & 0xFFFF), int32_t(t >> 16)});
}

template <SpanPath P>
void fill(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, ColourCorner c0, ColourCorner c1,
          ColourCorner c2, CoordPair t0, CoordPair t1, CoordPair t2, Map texture,
          const Target& target) {
  fillTriangle<P>(GouraudTexturedSpan{{}, texture},
                  {gouraudTexturedCorner(p0, c0, t0), gouraudTexturedCorner(p1, c1, t1),
                   gouraudTexturedCorner(p2, c2, t2)},
                  target);
}

}  // namespace

void fillGouraudTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, ColourCorner c0,
                                 ColourCorner c1, ColourCorner c2, CoordPair t0, CoordPair t1,
                                 CoordPair t2, Map texture, const Target& target) {
  fill<SpanPath::Fast>(p0, p1, p2, c0, c1, c2, t0, t1, t2, texture, target);
}

void reference::fillGouraudTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2,
                                            ColourCorner c0, ColourCorner c1, ColourCorner c2,
                                            CoordPair t0, CoordPair t1, CoordPair t2, Map texture,
                                            const Target& target) {
  fill<SpanPath::Reference>(p0, p1, p2, c0, c1, c2, t0, t1, t2, texture, target);
}

}  // namespace orlesk::raster
