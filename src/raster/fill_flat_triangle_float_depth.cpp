// The flat triangle against a depth buffer of single-precision numbers.
#include "raster/row_span.h"

namespace orlesk::raster {
namespace {

// z is the projected depth unrounded; its lanes follow the single-precision
// lane rule, so unlike fixed point the grouping shows in the last bits.
struct FlatFloatSpan : FloatDepthFiller {
  static constexpr std::array kAttributes{Attribute{}};  // z
  uint32_t colour;                                       // fourth byte already 0xFF

  uint32_t shade(const auto&) const { return colour; }
  __m128i shade4(const auto&) const { return _mm_set1_epi32(int32_t(colour)); }
};

}  // namespace

template <Path P>
void fillFlatTriangleFloatDepth(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, float z0, float z1,
                                float z2, uint32_t colour, const Target& target) {
  fillTriangle<P>(FlatFloatSpan{{}, colour | 0xFF000000u},
                  {corner<FlatFloatSpan>(p0, {z0}), corner<FlatFloatSpan>(p1, {z1}),
                   corner<FlatFloatSpan>(p2, {z2})},
                  target);
}

template decltype(fillFlatTriangleFloatDepth<Path::Fast>) fillFlatTriangleFloatDepth<Path::Fast>;
template decltype(fillFlatTriangleFloatDepth<Path::Reference>)
    fillFlatTriangleFloatDepth<Path::Reference>;

}  // namespace orlesk::raster
