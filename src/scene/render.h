// The frame renderer: background, depth fill, rotation and projection, then
// one filler call per face for the current drawing mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "raster/fixed_point.h"
#include "scene/store.h"

namespace orlesk {

// Seconds spent in each stage of the frames rendered with it, added up.
struct FrameTimes {
  double clear = 0;      // background or trail, the depth fill, the tiles' write-back
  double transform = 0;  // rotation, projection and the corner tables
  double faces = 0;      // binning and the fillers
  double copy = 0;       // into the client image, by the bands or the shell
};

void renderFrame(Scene& scene, FrameTimes* times = nullptr);

// Renders the following frames on these threads (null: on the caller
// alone). The frames are the same whatever the thread count.
void setRenderThreads(Scene& scene, Workers* workers);

// For anything but the frame renderer that has written FrameBuffer or
// DepthBuffer: the next frame clears and copies them whole.
void forgetDrawnColumns(Scene& scene);

// The box around the selected profile's block of TransformedVertices, for
// the profile sources; drawn over the faces, never outside FrameBuffer.
void editorOutline(Scene& scene);

// Points the plain line at a buffer of `cells` pixels, `pitch` per row.
void setLineTarget(Scene& scene, uint32_t* buffer, uint32_t pitch, std::size_t cells);
void setLineTargetToFrame(Scene& scene);
void setLineTargetToPanel(Scene& scene);

// A plain line into the scene's line target.
void drawLine(Scene& scene, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The drawing modes are the rows of one table in render.cpp: a new mode is
// a new row there (its name, depth clear and face drawer) and this count.
inline constexpr int kModeCount = 14;
inline constexpr int kModeNameLength = 36;
// The mode's label, padded with spaces to kModeNameLength characters.
std::string_view modeName(int renderMode);
// True for the modes that draw only points or lines, one pixel wide.
bool modeDrawsPointsOrLines(int renderMode);

// The fade-and-blur background of the trail mode, run `passes` times over
// the frame buffer.
void trailPass(Scene& scene, int passes);

// round16: nearest, ties to even, into a signed 16-bit value; anything that
// does not fit (NaN included) becomes -32768.
int16_t round16(float v);

// A rotated normal component n as a map index: n * 255 + 255 at extended
// precision, nearest with ties to even. Unit normals give 0 to 510; values
// that are not finite or leave the map are held inside it, so no lookup can
// leave a map whatever a model file held.
int mapIndex(float n);

// The map index of the mean of three components, ((a + b) + c) / 3, by the
// same rule at extended precision.
int meanMapIndex(float a, float b, float c);

// meanMapIndex of the three x components and of the three y components.
struct MapIndexPair {
  int x, y;
};
MapIndexPair meanMapIndexes(const Vector& n0, const Vector& n1, const Vector& n2);

using raster::kFixedDepthClear;
using raster::kFloatDepthClear;

}  // namespace orlesk
