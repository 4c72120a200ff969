// Key T at its limit: a closed torus of 6,144 vertices and 12,288 faces is
// subdivided and rebuilt (fit, face normals, vertex normals, texture
// coordinates), as the command does. Each iteration starts from the torus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "maps/textures.h"
#include "scene/mesh_edits.h"
#include "scene/prepare.h"

namespace {

using namespace orlesk;

// Subdividing makes 49,152 faces, which still fits the 16-bit count; doubling either constant
// would give 98,304 and overflow it.
constexpr int kRings = 64, kSegments = 96;  // 6,144 vertices, 12,288 faces

// Keeps an untouched copy of the mesh beside the scene that the benchmarks edit.
struct Torus {
  std::unique_ptr<Scene> scene = makeScene(1280, 1024);
  std::vector<Vertex> vertices;
  std::vector<Face> faces;

  Torus() {
    for (int r = 0; r < kRings; ++r) {
      const double a = 2 * std::numbers::pi * r / kRings;
      for (int k = 0; k < kSegments; ++k) {
        const double b = 2 * std::numbers::pi * k / kSegments;
        // The tube has radius 1 around a circle of radius 3, so this runs from 2 to 4.
        const double radius = 3 + std::cos(b);
        vertices.push_back(
            {float(radius * std::cos(a)), float(radius * std::sin(a)), float(std::sin(b))});
      }
    }
    // Both indices wrap, which closes the surface without duplicate vertices: `at(63, 96)` is
    // 6048, the first vertex of the last ring, and `at(64, 0)` is 0.
    const auto at = [](int r, int k) { return uint16_t((r % kRings) * kSegments + k % kSegments); };
    for (int r = 0; r < kRings; ++r)
      for (int k = 0; k < kSegments; ++k) {
        faces.push_back({at(r, k), at(r + 1, k), at(r + 1, k + 1)});
        // Shares the diagonal with the triangle above and runs along it the other way, so both
        // wind alike.
        faces.push_back({at(r, k), at(r + 1, k + 1), at(r, k + 1)});
      }
    restore();
    prepareMesh(*scene);
    generateTexCoords(*scene);
  }
  // Resets only counts, vertices and faces; normals and texture coordinates stay as the last
  // rebuild left them.
  void restore() {
    Scene& s = *scene;
    s.vertexCount = uint16_t(vertices.size());
    s.faceCount = uint16_t(faces.size());
    std::copy(vertices.begin(), vertices.end(), s.Vertices.begin());
    std::copy(faces.begin(), faces.end(), s.Faces.begin());
  }
};

// One torus serves all benchmarks, so each must restore it before relying on its shape.
Torus& torus() {
  static Torus t;
  return t;
}

void rebuild(Scene& s) {
  prepareMesh(s);
  generateTexCoords(s);
}

void BM_SubdivideAndRebuildAtLimit(benchmark::State& state) {
  Torus& t = torus();
  for (auto _ : state) {
    state.PauseTiming();
    t.restore();
    state.ResumeTiming();
    subdivideMesh(*t.scene);
    rebuild(*t.scene);
    benchmark::ClobberMemory();
  }
  // Keeps a subdivision that did nothing from being reported as a fast one; expects 49,152 faces
  // after the last iteration.
  if (t.scene->faceCount != 4 * kRings * kSegments * 2) state.SkipWithError("not subdivided");
}
BENCHMARK(BM_SubdivideAndRebuildAtLimit)->Unit(benchmark::kMillisecond);

// Times the subdivision alone; the gap to the benchmark above is the cost of the rebuild.
void BM_SubdivideAtLimit(benchmark::State& state) {
  Torus& t = torus();
  for (auto _ : state) {
    state.PauseTiming();
    t.restore();
    state.ResumeTiming();
    subdivideMesh(*t.scene);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SubdivideAtLimit)->Unit(benchmark::kMillisecond);

// Restores once, before the loop, so displacements build up from one iteration to the next.
void BM_DisplaceAndRebuild(benchmark::State& state) {
  Torus& t = torus();
  t.restore();
  rebuild(*t.scene);
  fillTextureXor(*t.scene);
  for (auto _ : state) {
    displaceVertices(*t.scene);
    rebuild(*t.scene);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DisplaceAndRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
