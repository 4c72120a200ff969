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

void BM_LightMap(benchmark::State& state) {
  auto s = litScene();
  for (auto _ : state) {
    buildLightMap(*s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LightMap)->Unit(benchmark::kMillisecond);

void BM_EnvMap(benchmark::State& state) {
  auto s = litScene();
  for (auto _ : state) {
    buildEnvMap(*s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EnvMap)->Unit(benchmark::kMillisecond);

}  // namespace
