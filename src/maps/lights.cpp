#include "maps/lights.h"

#include <algorithm>
#include <cmath>

#include "scene/transform.h"
#include "scene/workers.h"

namespace orlesk {

namespace {

using Ext = long double;

// The environment spot's fall-off factor, as the single-precision constant it is stored as.
constexpr float kSpotGain = 1.05f;

// lrint at extended precision without the library call: the x87 store
// rounds by the control word, nearest-even by default, exactly as lrintl
// does, and yields the same out-of-range value.
long roundExt(Ext v) {
  long r;
  __asm__("fistpq %0" : "=m"(r) : "t"(v) : "st");
  return r;
}

uint32_t packColour(const std::array<int, 3>& bgr, uint32_t alpha) {
  return alpha << 24 | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | uint32_t(bgr[0]);
}

// The hemisphere normal stays at extended precision: rounding it to a float vector first, as
// dotProduct would need, changes a few texels.
Ext dotWithNormal(const Vector& d, Ext nx, Ext ny, Ext nz) {
  return d.x * nx + (d.y * ny + d.z * nz);
}

void keepBrighter(std::array<int, 3>& colour, const std::array<int, 3>& shade) {
  for (int c = 0; c < 3; ++c) colour[c] = std::max(colour[c], shade[c]);
}

}  // namespace

int nextRandom(uint16_t& randomState, int lo, int hi) {
  const uint16_t advanced = uint16_t(randomState + 0x9248);
  randomState = uint16_t(advanced >> 3 | advanced << 13);
  const uint32_t span = uint16_t(hi - lo);
  const uint32_t offset = (span * randomState) >> 16;
  return int16_t(uint16_t(uint32_t(lo) + offset));
}

std::array<int, 3> shadeLight(const Light& light, long double intensity) {
  Ext s = intensity * intensity;
  s *= s;
  s *= s;
  if (light.sharpness == 255) {
    s *= s;
    s *= s;
    s *= s;
  }
  std::array<int, 3> out;
  for (int c = 0; c < 3; ++c) {
    const Ext diffuse = light.diffuse[c];
    const Ext ambient = light.ambient[c];
    const Ext peak = light.peak[c];
    const Ext weights = int(light.diffuse[c]) + light.ambient[c] + light.peak[c];
    out[c] = int(roundExt(peak * (peak * s + diffuse * intensity + ambient) / weights));
  }
  return out;
}

void normalizeLights(Scene& scene) {
  for (Light& light : scene.lights) normaliseVector(light.direction);
}

void randomizeLights(Scene& scene) {
  uint16_t& state = scene.randomState;
  state = uint16_t(scene.timestampCounter.read());
  for (Light& light : scene.lights) {
    const int x = nextRandom(state, 0, 800) - 400;
    const int y = nextRandom(state, 0, 800) - 400;
    const int z = -nextRandom(state, 0, 1000);
    light.direction = {float(Ext(x) / 400), float(Ext(y) / 400), float(Ext(z) / 500)};
    for (uint16_t& peak : light.peak) peak = uint16_t(nextRandom(state, 220, 255));
    for (int c = 0; c < 3; ++c) light.diffuse[c] = uint16_t(nextRandom(state, 100, light.peak[c]));
    for (int c = 0; c < 3; ++c) light.ambient[c] = uint16_t(nextRandom(state, 1, light.diffuse[c]));
  }
}

void buildLightMapRows(Scene& scene, int first, int last) {
  const auto& lights = scene.lights;
  for (int j = first; j < last; ++j) {
    const Ext ny = Ext(j - 256) / 256;
    uint32_t* row = scene.LightMap.data() + std::size_t(j) * kMapSize;
    for (int i = 0; i < kMapSize; ++i) {
      // Outside the unit circle the absolute value keeps the root real; unit
      // normals never look those texels up.
      const Ext nx = Ext(i - 256) / 256;
      const Ext nz = -std::sqrt(std::fabs(nx * nx + ny * ny - 1));
      std::array<int, 3> colour{0, 0, 0};
      for (const Light& light : lights) {
        const Ext intensity = dotWithNormal(light.direction, nx, ny, nz);
        if (intensity > 0 && intensity < 1) keepBrighter(colour, shadeLight(light, intensity));
      }
      row[i] = packColour(colour, 0);
    }
  }
}

void buildLightMap(Scene& scene) {
  // Rows depend only on the lights, so the scene's threads share them out.
  const auto buildRow = [&](int j) { buildLightMapRows(scene, j, j + 1); };
  if (scene.workers != nullptr) {
    scene.workers->run(kMapSize, buildRow);
  } else {
    for (int j = 0; j < kMapSize; ++j) buildRow(j);
  }
}

void buildEnvMap(Scene& scene) {
  // A light's shade depends only on the squared texel distance to its spot, so each distinct
  // distance is shaded once per build.
  constexpr std::size_t kSquares = kEnvShadeSquares;
  constexpr uint32_t kUnshaded = 0xFFFFFFFFu;
  auto& shadeCache = scene.EnvShadeCache;
  std::fill(shadeCache.begin(), shadeCache.end(), kUnshaded);

  // Offsets from each spot centre by column and by row, rounded once per build.
  std::array<std::array<long, kMapSize>, 3> columnOffset, rowOffset;
  for (std::size_t k = 0; k < scene.lights.size(); ++k) {
    const Ext centreX = 256 * Ext(scene.lights[k].direction.x);
    const Ext centreY = 256 * Ext(scene.lights[k].direction.y);
    for (int n = 0; n < kMapSize; ++n) {
      columnOffset[k][n] = std::lrint((n - 256) - centreX);
      rowOffset[k][n] = std::lrint((n - 256) - centreY);
    }
  }
  for (int j = 0; j < kMapSize; ++j) {
    uint32_t* row = scene.EnvMap.data() + std::size_t(j) * kMapSize;
    for (int i = 0; i < kMapSize; ++i) {
      std::array<int, 3> colour{0, 0, 0};
      for (std::size_t k = 0; k < scene.lights.size(); ++k) {
        const long du = columnOffset[k][i];
        const long dv = rowOffset[k][j];
        // Each light lights only the 513 x 513 square around its spot, not even its ambient beyond.
        if (du < -256 || du > 256 || dv < -256 || dv > 256) continue;
        const long square = du * du + dv * dv;
        uint32_t& shade = shadeCache[k * kSquares + std::size_t(square)];
        if (shade == kUnshaded) {
          const Ext distance = std::sqrt(Ext(square));
          const Ext t = std::clamp<Ext>((256 - distance) * kSpotGain / 256, 0, 1);
          shade = packColour(shadeLight(scene.lights[k], t), 0);
        }
        keepBrighter(colour, {int(shade & 0xFF), int(shade >> 8 & 0xFF), int(shade >> 16 & 0xFF)});
      }
      row[i] = packColour(colour, 255);
    }
  }
}

}  // namespace orlesk
