// The profile editor: the panel with its control and axis points, the two
// cubic Bezier segments evaluated from them, and the three objects swept
// from the evaluated curve.
#pragma once

#include <cstdint>

#include "scene/store.h"
#include "scene/transform.h"

namespace orlesk {

// Panel pixel values; the fourth byte is the id a left press reads back.
inline constexpr uint32_t kPanelBackground = 0xFF1F1F1F;
inline constexpr uint32_t kCurvePixel = 0x00FFFFFF;
inline constexpr uint32_t kAxisPointA = 253;
inline constexpr uint32_t kAxisPointB = 254;
inline constexpr uint32_t kNoPoint = 0xFF;

// Reseeds the generator from the time-stamp counter and places the eight control
// points at random within the panel (0 .. 398 on both axes).
void initControlPoints(Scene& scene);

// Redraws the whole panel and re-evaluates profileCurve (48 points).
void redrawPanel(Scene& scene);

// A 5 x 5 mark left of the packed position (x low, y high), clamped to 5..395.
void drawPanelMark(Scene& scene, uint32_t position, uint32_t id);

// Appends bezierSteps points of the segment p0..p3 at curvePointCount and
// plots each one.
void evalBezierSegment(Scene& scene, const Vector& p0, const Vector& p1, const Vector& p2,
                       const Vector& p3);

// The id under panel pixel (px, py): kNoPoint on the background.
inline uint32_t panelPointAt(const Scene& scene, int px, int py) {
  return scene.PanelBuffer[std::size_t(py) * kPanelSize + px] >> 24;
}

// Rotation about the unit axis u by the angle of sine s and cosine c.
RotationMatrix buildAxisRotation(const Vector& u, float s, float c);

// Each replaces the mesh from profileCurve, axisPoints and profileParams and
// prepares it (fit, normals, texture coordinates).
void buildRevolvedObject(Scene& scene);
void buildTubeObject(Scene& scene);
void buildTubeAndRevolvedObject(Scene& scene);

}  // namespace orlesk
