// One step of a profile drag (panel redraw and a 2,208-face rebuild with its
// normals) against one frame of the object it builds, at 1280 x 1024.
#include <benchmark/benchmark.h>

#include "maps/lights.h"
#include "maps/textures.h"
#include "profile/profile.h"
#include "scene/prepare.h"
#include "scene/render.h"

namespace {

using namespace orlesk;

// Gives each benchmark its own scene, with lights and maps ready and the object already built, so
// none inherits another's control points or angles.
std::unique_ptr<Scene> revolvedScene() {
  auto s = makeScene(1280, 1024);
  s->timestampCounter = {true, 7};
  initControlPoints(*s);
  normalizeLights(*s);
  buildEnvMap(*s);
  buildLightMap(*s);
  fillTextureStripes(*s);
  s->MeshSource = MeshSource::Revolved;
  redrawPanel(*s);
  buildRevolvedObject(*s);
  return s;
}

void BM_ProfileDragStep(benchmark::State& state) {
  auto s = revolvedScene();
  uint32_t step = 0;
  for (auto _ : state) {
    // Packs two 16-bit halves: step 60 gives 110 in the high half and 260 in the low. The pair
    // repeats only after 350 steps, so successive rebuilds get different profiles.
    s->controlPoints[1] = (uint32_t(100 + step % 50) << 16) | (200 + step % 70);
    ++step;
    redrawPanel(*s);
    buildRevolvedObject(*s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProfileDragStep)->Unit(benchmark::kMicrosecond);

// The mesh stays the same throughout, so this isolates the normals' share of a drag step.
void BM_ProfileVertexNormals(benchmark::State& state) {
  auto s = revolvedScene();
  for (auto _ : state) {
    computeVertexNormals(*s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProfileVertexNormals)->Unit(benchmark::kMicrosecond);

void BM_ProfileFrame(benchmark::State& state) {
  auto s = revolvedScene();
  s->RenderMode = uint8_t(state.range(0));
  for (auto _ : state) {
    renderFrame(*s);
    redrawPanel(*s);
    // Turns the object one step per frame, wrapping from 255 to 0, so the time averages over many
    // views.
    s->rotationAngle[0] = (s->rotationAngle[0] + 1) % 256;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProfileFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
