// The maps a start builds, each on one thread: the noise bump map with its
// smoothing passes, and the two light tables that the program carries
// prebuilt for the start-up lights but builds again after new lights.
#include <benchmark/benchmark.h>

#include "maps/lights.h"
#include "maps/textures.h"

namespace {

using namespace orlesk;

std::unique_ptr<Scene> litScene() {
  auto s = makeScene(64, 164);
  normalizeLights(*s);
  return s;
}

void BM_BumpMapNoise(benchmark::State& state) {
  auto s = litScene();
  for (auto _ : state) {
    s->randomState = 1234;
    buildBumpMap(*s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BumpMapNoise)->Unit(benchmark::kMillisecond);

// The light or the environment map, by the builder given.
void BM_LightTable(benchmark::State& state, void (*build)(Scene&)) {
  auto s = litScene();
  for (auto _ : state) {
    build(*s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_LightTable, LightMap, buildLightMap)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LightTable, EnvMap, buildEnvMap)->Unit(benchmark::kMillisecond);

}  // namespace
