// Each filler on one fixed set of mesh-sized triangles, some crossing the
// view's edges, into a 1280 x 1024 target (the last 100 rows are spare).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "raster/fillers.h"
#include "raster/fixed_point.h"

namespace {

using namespace orlesk::raster;

// The fillers are told of 924 rows, while the buffers hold all 1024.
constexpr int kWidth = 1280, kHeight = 1024, kViewHeight = kHeight - 100;

// Holds the corner values of all the fillers, so a timed draw only picks fields and computes no
// input.
struct Face {
  ScreenPoint p[3];
  int16_t z[3];
  float zf[3];
  ColourCorner c[3];
  CoordPair t[3], e[3];
};

// Built once, on the first call, and shared by all the benchmarks. The seed fixes the generator's
// sequence, but the standard leaves the distribution's mapping open, so another standard library
// may give other triangles.
const std::vector<Face>& faces() {
  static const std::vector<Face> set = [] {
    std::mt19937 rng(2024);
    const auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Face> out(4000);
    for (Face& f : out) {
      // Centres reach 20 pixels past each edge of the view: x runs from -20 to 1300, y from -20 to
      // 944.
      const int cx = in(-20, kWidth + 20), cy = in(-20, kViewHeight + 20);
      // About one face in sixteen is large, with corners up to 200 pixels from the centre instead
      // of 24. Even then x stays within -220 to 1500, which fits int16_t.
      const int size = in(0, 15) == 0 ? 200 : 24;
      for (int k = 0; k < 3; ++k) {
        f.p[k] = makeScreenPoint(int16_t(cx + in(-size, size)), int16_t(cy + in(-size, size)));
        f.z[k] = int16_t(in(500, 1500));
        // The same depth with a fraction in 1/256 steps: 1000 with a draw of 128 becomes 1000.5.
        f.zf[k] = float(f.z[k]) + float(in(0, 255)) / 256;
        // The depth travels inside the colour corner, which is why the Gouraud calls pass no
        // separate z.
        f.c[k] = {uint16_t(in(0, 255)), uint16_t(in(0, 255)), uint16_t(in(0, 255)), f.z[k]};
        f.t[k] = makeCoordPair(uint16_t(in(0, 511)), uint16_t(in(0, 511)));
        f.e[k] = makeCoordPair(uint16_t(in(0, 510)), uint16_t(in(0, 510)));
      }
    }
    return out;
  }();
  return set;
}

// Gentle heights for the bump map; every 32-bit map is the one `run` hands over.
const std::vector<uint8_t>& bumpHeights() {
  static const std::vector<uint8_t> heights = [] {
    std::vector<uint8_t> h(512 * 512);
    // Heights stay within 0 to 31, rising by 7 per column and 3 per row, modulo 32. Entry 513 (row
    // 1, column 1) gives 3591 + 3 = 3594, so 10.
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = uint8_t((i * 7 + (i >> 9) * 3) % 32);
    return h;
  }();
  return heights;
}

// Times `draw` over the whole face set, one pass per iteration. `depthClear` must suit the depth
// format of the filler under test; the default is for fixed-point depths.
template <class Draw>
void run(benchmark::State& state, Draw draw, uint32_t depthClear = kFixedDepthClear) {
  std::vector<uint32_t> frame(std::size_t(kWidth) * kHeight), depth(frame.size());
  std::vector<uint32_t> map(512 * 512);
  // The product is cut to 32 bits; as the multiplier is odd, all 262144 texels differ.
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = uint32_t(i * 2654435761u);
  const Target target{frame.data(), depth.data(), kWidth, kViewHeight};
  for (auto _ : state) {
    // The depth refill is kept out of the time. Without it, later passes would meet the depths
    // left by earlier ones. The frame is not cleared.
    state.PauseTiming();
    std::fill(depth.begin(), depth.end(), depthClear);
    state.ResumeTiming();
    for (const Face& f : faces()) draw(f, map.data(), target);
    // Makes the compiler treat the written pixels as observed, so it cannot drop the stores.
    benchmark::ClobberMemory();
  }
  // Counts faces handed to `draw`, including those it skips.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(faces().size()));
}

void BM_FlatTriangle(benchmark::State& state) {
  run(state, [](const Face& f, Map, const Target& t) {
    fillFlatTriangle(f.p[0], f.p[1], f.p[2], f.z[0], f.z[1], f.z[2], 0x336699, t);
  });
}

void BM_GouraudTriangle(benchmark::State& state) {
  run(state, [](const Face& f, Map, const Target& t) {
    fillGouraudTriangle(f.p[0], f.p[1], f.p[2], f.c[0], f.c[1], f.c[2], t);
  });
}

void BM_TexturedTriangle(benchmark::State& state) {
  run(state, [](const Face& f, Map map, const Target& t) {
    fillTexturedTriangle(f.p[0], f.p[1], f.p[2], f.t[0], f.t[1], f.t[2], f.z[0], f.z[1], f.z[2],
                         map, t);
  });
}

void BM_BumpTriangle(benchmark::State& state) {
  run(state, [](const Face& f, Map map, const Target& t) {
    fillBumpTriangle(f.p[0], f.p[1], f.p[2], f.t[0], f.t[1], f.t[2], f.e[0], f.e[1], f.e[2], f.z[0],
                     f.z[1], f.z[2], map, bumpHeights().data(), t);
  });
}

void BM_GouraudTexturedTriangle(benchmark::State& state) {
  run(state, [](const Face& f, Map map, const Target& t) {
    fillGouraudTexturedTriangle(f.p[0], f.p[1], f.p[2], f.c[0], f.c[1], f.c[2], f.t[0], f.t[1],
                                f.t[2], map, t);
  });
}

// Both layers read the same map, through separate coordinate sets.
void BM_DoubleTexturedTriangle(benchmark::State& state) {
  run(state, [](const Face& f, Map map, const Target& t) {
    fillDoubleTexturedTriangle(f.p[0], f.p[1], f.p[2], f.t[0], f.t[1], f.t[2], f.e[0], f.e[1],
                               f.e[2], f.z[0], f.z[1], f.z[2], map, map, t);
  });
}

void BM_BumpTexturedTriangle(benchmark::State& state) {
  run(state, [](const Face& f, Map map, const Target& t) {
    fillBumpTexturedTriangle(f.p[0], f.p[1], f.p[2], f.t[0], f.t[1], f.t[2], f.e[0], f.e[1], f.e[2],
                             f.z[0], f.z[1], f.z[2], map, f.t[0], f.t[1], f.t[2], map,
                             bumpHeights().data(), t);
  });
}

// Takes the fractional depths, so the buffer must start from the float clear value.
void BM_FlatTriangleFloatDepth(benchmark::State& state) {
  run(
      state,
      [](const Face& f, Map, const Target& t) {
        fillFlatTriangleFloatDepth(f.p[0], f.p[1], f.p[2], f.zf[0], f.zf[1], f.zf[2], 0x336699, t);
      },
      kFloatDepthClear);
}

// The time shown is for a pass of 4000 faces, not for one triangle.
BENCHMARK(BM_FlatTriangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GouraudTriangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TexturedTriangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BumpTriangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GouraudTexturedTriangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoubleTexturedTriangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BumpTexturedTriangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatTriangleFloatDepth)->Unit(benchmark::kMicrosecond);

// The lines take each face's first two corners, as the line modes do; ends
// outside the view are refused by the lines themselves (and here, for the
// plain line, by the same test the renderer makes).
void BM_GouraudLine(benchmark::State& state) {
  run(state, [](const Face& f, Map, const Target& t) {
    drawGouraudLine(f.p[1], f.c[1], f.p[0], f.c[0], t);
  });
}

void BM_TexturedLine(benchmark::State& state) {
  run(state, [](const Face& f, Map map, const Target& t) {
    drawTexturedLine(f.p[1], f.t[1], f.z[1], f.p[0], f.t[0], f.z[0], map, t);
  });
}

void BM_PlainLine(benchmark::State& state) {
  run(state, [](const Face& f, Map, const Target& t) {
    // The size is in pixels and includes the spare rows: 1280 * 1024 = 1310720.
    const LineTarget line{t.frame, t.width, std::size_t(t.width) * kHeight};
    const int xa = pointX(f.p[0]), ya = pointY(f.p[0]), xb = pointX(f.p[1]), yb = pointY(f.p[1]);
    if (xa < 0 || ya < 0 || xb < 0 || yb < 0) return;
    // The limits are inclusive, so x = 1280 and y = 924 pass. That corner has index 924 * 1280 +
    // 1280 = 1184000, still inside the buffer thanks to the spare rows.
    if (xa > t.width || xb > t.width || ya > t.viewHeight || yb > t.viewHeight) return;
    drawLine(line, xa, ya, xb, yb);
  });
}

BENCHMARK(BM_GouraudLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TexturedLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLine)->Unit(benchmark::kMicrosecond);

}  // namespace
