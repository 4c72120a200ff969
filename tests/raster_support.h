// A small target for the filler tests: a view of 16 x 12 pixels with four
// spare rows below it, as the real buffers have spare rows below the view.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/fillers.h"
#include "raster/fixed_point.h"

namespace orlesk::raster::filler_tests {

inline constexpr uint32_t kBackground = 0x5A5A5A5A;

// A freshly filled float-depth buffer.
inline constexpr uint32_t kFloatDepthCleared = kFloatDepthClear;

struct TestTarget {
  int width, viewHeight, rows;
  std::vector<uint32_t> frame, depth;

  explicit TestTarget(int w = 16, int h = 12, int spare = 4)
      : width(w),
        viewHeight(h),
        rows(h + spare),
        frame(std::size_t(w) * rows, kBackground),
        depth(std::size_t(w) * rows, kFixedDepthClear) {}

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
      if (frame[i] != kBackground || depth[i] != kFixedDepthClear) return false;
    }
    return true;
  }
};

inline ScreenPoint pt(int x, int y) { return makeScreenPoint(int16_t(x), int16_t(y)); }

// Each texel names its own index in its low bytes and carries a fourth byte
// of its own, so a frame pixel tells which texel it came from.
inline const std::vector<uint32_t>& indexMap() {
  static const std::vector<uint32_t> map = [] {
    std::vector<uint32_t> m(512 * 512);
    for (uint32_t i = 0; i < m.size(); ++i) m[i] = i | (i % 251 + 1) << 24;
    return m;
  }();
  return map;
}

// Every pixel the face drew has this colour and depth; returns how many.
inline int expectUniform(const TestTarget& t, uint32_t colour, int32_t depth) {
  int drawn = 0;
  for (int y = 0; y < t.viewHeight; ++y) {
    for (int x = 0; x < t.width; ++x) {
      if (t.depthAt(x, y) == int32_t(kFixedDepthClear)) continue;
      ++drawn;
      EXPECT_EQ(t.pixel(x, y), colour) << x << "," << y;
      EXPECT_EQ(t.depthAt(x, y), depth) << x << "," << y;
    }
  }
  return drawn;
}

// Counts, per view pixel, the faces that drew it.
inline void addCoverage(const TestTarget& t, std::vector<int>& count) {
  const auto rows = t.coverage();
  for (int y = 0; y < t.viewHeight; ++y) {
    for (int x = 0; x < t.width; ++x) count[y * t.width + x] += rows[y][x] == '#';
  }
}

// Faces that share edges: no pixel drawn twice and no gap inside a row.
// Returns the number of pixels covered.
inline int expectNoOverlapOrGap(const std::vector<int>& count, int width, int height) {
  int covered = 0;
  for (int y = 0; y < height; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x) {
      EXPECT_LE(count[y * width + x], 1) << "overlap at " << x << "," << y;
      if (count[y * width + x] == 1) {
        if (first < 0) first = x;
        last = x;
        ++covered;
      }
    }
    for (int x = first; first >= 0 && x <= last; ++x) {
      EXPECT_EQ(count[y * width + x], 1) << "gap at " << x << "," << y;
    }
  }
  return covered;
}

}  // namespace orlesk::raster::filler_tests
