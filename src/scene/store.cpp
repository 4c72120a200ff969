#include "scene/store.h"

#include <sys/mman.h>
#include <x86intrin.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace orlesk {

uint64_t TimestampCounter::read() {
  // The 16-bit counter wraps from 65535 to 0.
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

void adviseLargePages(void* p, std::size_t bytes) {
  constexpr std::uintptr_t kPage = 4096;
  // Begin rounds up and end rounds down, keeping to pages wholly inside the block: 8192 bytes from
  // 0x1010 give 0x2000 to 0x3000.
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void zeroCells(Cells& buffer, std::size_t cells) {
  // A new block, never the old one: sizing writes nothing, so reused cells
  // would keep what they held.
  Cells fresh;
  fresh.reserve(cells);
  adviseLargePages(fresh.data(), cells * sizeof(uint32_t));
  fresh.resize(cells);
  buffer.swap(fresh);
}

void* Scene::operator new(std::size_t size) {
  void* p = std::calloc(1, size);
  if (p == nullptr) throw std::bad_alloc();
  adviseLargePages(p, size);
  return p;
}

void Scene::operator delete(void* p) noexcept { std::free(p); }

std::unique_ptr<Scene> makeScene(uint16_t width, uint16_t height) {
  // Default-initialised, not value-initialised: the tables keep calloc's zeros.
  std::unique_ptr<Scene> scene(new Scene);
  scene->lights = {kStartLights[0], kStartLights[1], kStartLights[2]};
  scene->screenWidth = width;
  scene->screenCentreX = width / 2u;
  // Needs height of at least kSpareRows, or the value wraps; 600 gives 500, and a zoom of 250.
  scene->viewHeight = uint16_t(height - kSpareRows);
  scene->screenCentreY = height / 2u;
  scene->outlineLimit = {float(width - 3), float(height - 3)};
  const std::size_t cells = std::size_t(width) * height;
  zeroCells(scene->FrameBuffer, cells);
  zeroCells(scene->DepthBuffer, cells);
  scene->zoom = float(scene->viewHeight / 2u);
  return scene;
}

}  // namespace orlesk
