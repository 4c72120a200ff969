// The plain line: one horizontal run per row, positions in 16.16.
#include <algorithm>

#include "raster/fillers.h"
#include "raster/fixed_point.h"

namespace orlesk::raster {

void drawRun(const LineTarget& target, int32_t xa, int32_t xb, int32_t y) {
  const int32_t lo = std::min(xa, xb), hi = std::max(xa, xb);
  const int64_t count = hi == lo ? 1 : int64_t(hi) - lo;
  // Callers keep their runs inside the buffer; the cut makes sure of it.
  const int64_t first = int64_t(y) * target.pitch + lo;
  const int64_t begin = std::max<int64_t>(first, int64_t(target.firstCell));
  const int64_t end = std::min<int64_t>(first + count, int64_t(target.cells));
  if (begin >= end) return;
  std::fill(target.base + begin, target.base + end, kLineColour);
}

void drawLine(const LineTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (y0 == y1) {
    drawRun(target, x0, x1, y0);
    return;
  }
  const bool firstIsUpper = y0 < y1;
  const int32_t xS = firstIsUpper ? x0 : x1, yS = firstIsUpper ? y0 : y1;
  const int32_t xB = firstIsUpper ? x1 : x0, yB = firstIsUpper ? y1 : y0;
  // One more row than the difference: both end rows are drawn.
  const int64_t rows = int64_t(yB) - yS + 1;
  const int32_t step = int32_t(wrapMul(wrapSub(xB, xS), 65536) / rows);
  int32_t x = wrapAdd(wrapMul(xS, 65536), 0x7FFF);  // just under one half
  for (int64_t y = yS; y <= yB; ++y) {
    const int32_t next = wrapAdd(x, step);
    drawRun(target, x >> 16, next >> 16, int32_t(y));
    x = next;
  }
}

}  // namespace orlesk::raster
