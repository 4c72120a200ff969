// A small target for the filler tests: a view of 16 x 12 pixels with four
// spare rows below it, as the real buffers have spare rows below the view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/fillers.h"
#include "raster/fixed_point.h"

namespace orlesk::raster::filler_tests {

inline constexpr uint32_t kBackground = 0x5A5A5A5A;

// A freshly filled float-depth buffer: 6000.10009765625 in single precision.
inline constexpr uint32_t kFloatDepthCleared = 0x45BB80CD;

struct TestTarget {
  int width, viewHeight, rows;
  std::vector<uint32_t> frame, depth;

  explicit TestTarget(int w = 16, int h = 12, int spare = 4)
      : width(w),
        viewHeight(h),
        rows(h + spare),
        frame(std::size_t(w) * rows, kBackground),
        depth(std::size_t(w) * rows, uint32_t(kClearedFixedDepth)) {}

  Target target() { return {frame.data(), depth.data(), width, viewHeight}; }
  uint32_t pixel(int x, int y) const { return frame[std::size_t(y) * width + x]; }
  int32_t depthAt(int x, int y) const { return int32_t(depth[std::size_t(y) * width + x]); }

  // One string per view row, '#' where the frame changed.
  std::vector<std::string> coverage() const {
    std::vector<std::string> out;
    for (int y = 0; y < viewHeight; ++y) {
      std::string row;
      for (int x = 0; x < width; ++x) row += pixel(x, y) == kBackground ? '.' : '#';
      out.push_back(row);
    }
    return out;
  }

  bool spareRowsUntouched() const {
    for (std::size_t i = std::size_t(width) * viewHeight; i < frame.size(); ++i) {
      if (frame[i] != kBackground || depth[i] != uint32_t(kClearedFixedDepth)) return false;
    }
    return true;
  }
};

inline ScreenPoint pt(int x, int y) { return makeScreenPoint(int16_t(x), int16_t(y)); }

}  // namespace orlesk::raster::filler_tests
