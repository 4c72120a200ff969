#include "scene/store.h"

#include <x86intrin.h>

namespace orlesk {

uint64_t TimestampCounter::read() {
  if (seeded) return next++;
  return __rdtsc();
}

namespace {

// Start-up lights; directions are normalised later, colours are B, G, R.
constexpr Light kStartLights[3] = {
    {{0.0f, 0.0f, -1.0f}, {1, 1, 1, 0}, {1, 1, 1, 0}, {255, 255, 5, 0}, 5},
    {{-0.5f, -0.5f, -1.0f}, {1, 255, 1, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}, 5},
    {{0.5f, 0.5f, -1.0f}, {13, 1, 1, 0}, {70, 30, 70, 0}, {25, 255, 255, 0}, 5},
};

}  // namespace

std::unique_ptr<Scene> makeScene(uint16_t width, uint16_t height) {
  auto scene = std::make_unique<Scene>();
  scene->lights = {kStartLights[0], kStartLights[1], kStartLights[2]};
  scene->screenWidth = width;
  scene->screenCentreX = width / 2u;
  scene->viewHeight = uint16_t(height - kSpareRows);
  scene->screenCentreY = height / 2u;
  scene->outlineLimit = {float(width - 3), float(height - 3)};
  const std::size_t cells = std::size_t(width) * height;
  scene->FrameBuffer.assign(cells, 0);
  scene->DepthBuffer.assign(cells, 0);
  scene->zoom = float(scene->viewHeight / 2u);
  return scene;
}

}  // namespace orlesk
