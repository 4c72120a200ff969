// Mesa's llvmpipe drawing the program's own frames off-screen: the same
// screen-space triangles in face order, timed the way orlesk --bench times
// its frames. An optional part: a build without Mesa's EGL gets the stub
// (llvmpipe_missing.cpp), whose calls only say what to install.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/store.h"

namespace orlesk::glcompare {

// False when this build was made without Mesa's EGL.
bool built();
// What a Debian system needs to build and run the GL side.
inline constexpr const char* kBuildPackages = "libegl-dev libopengl-dev libgl-dev";
inline constexpr const char* kRunPackages = "libegl-mesa0 libgl1-mesa-dri";

// Modes drawn on both sides: flat, Gouraud, environment, texture and the
// plain line of each face's first edge.
inline bool hasCounterpart(int mode) {
  return mode == 1 || mode == 2 || mode == 3 || mode == 5 || mode == 13;
}

struct Request {
  int threads = 1;  // LP_NUM_THREADS
  int warmup = 10;
  long frames = 100;
  std::vector<int> modes;  // only modes with a counterpart
};

struct Result {
  bool ok = false;
  std::string error;
  std::string renderer;
  std::vector<double> medianMs;  // per mode of the request
  // Of the pixels either side covers in the last flat frame, the share that
  // only one side covers; negative without the flat mode.
  double flatCoverageDiff = -1;
};

// Draws the request's frames in a child process that makes its own context
// (llvmpipe reads LP_NUM_THREADS once, when it starts), from the child's copy
// of `scene`: each frame's corners come from the program's renderFrame, run
// before the frame's timer starts, and each mode starts at the angles the
// bench starts at. The caller's scene is left as it was.
Result timeInChild(const Scene& scene, const Request& request);

// One triangle in screen pixels, corners as the program rounds them.
struct Triangle {
  int x[3], y[3], z[3];
  uint32_t colour;  // 0x00RRGGBB
};

// Draws the triangles flat, in order, depth-tested, into a width x height
// picture in this process; `picture` gets 0x00RRGGBB pixels, top row first,
// 0 where nothing was drawn.
bool drawFlat(int width, int height, const std::vector<Triangle>& triangles,
              std::vector<uint32_t>& picture, std::string* error);

}  // namespace orlesk::glcompare
