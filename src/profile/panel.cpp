// The profile panel: background, axis and control point marks, the tangent
// handles and the dots of the two evaluated segments.
#include <algorithm>
#include <cmath>

#include "profile/profile.h"
#include "scene/render.h"

namespace orlesk {
namespace {

int16_t lowHalf(uint32_t packed) { return int16_t(uint16_t(packed)); }
int16_t highHalf(uint32_t packed) { return int16_t(uint16_t(packed >> 16)); }

// Line ends take each half as an unsigned 16-bit number.
void drawPanelLine(Scene& s, uint32_t from, uint32_t to) {
  drawLine(s, uint16_t(from), uint16_t(from >> 16), uint16_t(to), uint16_t(to >> 16));
}

// The curve takes each half as a signed 16-bit number.
Vector curvePoint(uint32_t packed) {
  return {float(lowHalf(packed)), float(highHalf(packed)), 0.0f};
}

}  // namespace

void drawPanelMark(Scene& s, uint32_t position, uint32_t id) {
  const int x = std::clamp<int>(lowHalf(position), 5, 395);
  const int y = std::clamp<int>(highHalf(position), 5, 395);
  const uint32_t value = (id << 24) | (id < kAxisPointA ? 0x00FF0000u : 0x0000FFFFu);
  // The mark lies left of the point: the point's own column is not part of it.
  for (int row = y - 2; row <= y + 2; ++row)
    std::fill_n(s.PanelBuffer.data() + std::size_t(row) * kPanelSize + (x - 5), 5, value);
}

void evalBezierSegment(Scene& s, const Vector& p0, const Vector& p1, const Vector& p2,
                       const Vector& p3) {
  // Four parameters at a time, every step rounded to single precision; the
  // last group ends at t = 1 exactly, so the segment ends on p3.
  const float inv = 1.0f / float(Scene::bezierSteps);
  const float step = 4.0f * inv;
  float t[4] = {1.0f * inv, 2.0f * inv, 3.0f * inv, 4.0f * inv};
  static_assert(Scene::bezierSteps % 4 == 0, "the groups of four leave no remainder");
  for (uint32_t group = 0; group < Scene::bezierSteps / 4; ++group) {
    for (int lane = 0; lane < 4; ++lane) {
      const float tt = t[lane];
      const float sv = 1.0f - tt;
      const float b0 = sv * (sv * sv);
      const float b1 = ((sv * sv) * 3.0f) * tt;
      const float b2 = (sv * 3.0f) * (tt * tt);
      const float b3 = (tt * tt) * tt;
      const Vector point{(b0 * p0.x + b1 * p1.x) + (b2 * p2.x + b3 * p3.x),
                         (b0 * p0.y + b1 * p1.y) + (b2 * p2.y + b3 * p3.y),
                         (b0 * p0.z + b1 * p1.z) + (b2 * p2.z + b3 * p3.z)};
      s.profileCurve[s.curvePointCount + lane] = point;
      // A curve dot stays in the hull of its control points, which the
      // commands keep inside the panel; the test only guards the buffer.
      const float col = std::nearbyint(point.x), row = std::nearbyint(point.y);
      if (col >= 0.0f && col < float(kPanelSize) && row >= 0.0f && row < float(kPanelSize))
        s.PanelBuffer[std::size_t(row) * kPanelSize + std::size_t(col)] = kCurvePixel;
    }
    for (float& tt : t) tt += step;
    s.curvePointCount += 4;
  }
}

void redrawPanel(Scene& s) {
  std::fill_n(s.PanelBuffer.data(), std::size_t(kPanelSize) * kPanelSize, kPanelBackground);
  s.curvePointCount = 0;
  drawPanelMark(s, s.axisPoints[0], kAxisPointA);
  drawPanelMark(s, s.axisPoints[1], kAxisPointB);
  setLineTargetToPanel(s);
  drawPanelLine(s, s.axisPoints[0], s.axisPoints[1]);
  const auto& cp = s.controlPoints;
  for (int i = 0; i < 8; i += 2) drawPanelLine(s, cp[i], cp[i + 1]);
  for (uint32_t i = 0; i < 8; ++i) drawPanelMark(s, cp[i], i);
  evalBezierSegment(s, curvePoint(cp[0]), curvePoint(cp[1]), curvePoint(cp[2]), curvePoint(cp[3]));
  evalBezierSegment(s, curvePoint(cp[4]), curvePoint(cp[5]), curvePoint(cp[6]), curvePoint(cp[7]));
}

}  // namespace orlesk
