#include "maps/textures.h"

#include <cmath>
#include <numbers>

#include "maps/lights.h"
#include "scene/workers.h"

namespace orlesk {

namespace {

using Ext = long double;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0x00FF0000u;
constexpr std::size_t kTexelMask = kMapTexels - 1;
constexpr int kSmoothingPasses = 4;

// Rounded to nearest even and kept to 16 bits: far-out vertices wrap instead of saturating.
uint16_t coordinate(Ext value) { return uint16_t(std::llrint(value)); }

TexCoord planar(Ext a, Ext b) { return {coordinate(256 * a + 256), coordinate(256 * b + 256)}; }

TexCoord spherical(Ext x, Ext y, Ext z) {
  constexpr Ext pi = std::numbers::pi_v<Ext>;
  const Ext radius = std::sqrt(x * x + y * y + z * z);
  return {coordinate(256 * std::atan2(x, z) / (2 * pi) + 256),
          coordinate(256 * std::atan2(y, radius) / pi + 256)};
}

}  // namespace

void fillTextureStripes(Scene& scene) {
  for (std::size_t k = 0; k < kMapTexels; ++k) scene.Texture[k] = (k & 16) ? kRed : kWhite;
}

void fillTextureXor(Scene& scene) {
  for (uint32_t v = 0; v < uint32_t(kMapSize); ++v) {
    for (uint32_t u = 0; u < uint32_t(kMapSize); ++u) {
      const uint32_t grey = (v ^ u) & 0xFF;
      scene.Texture[v * kMapSize + u] = grey << 16 | grey << 8 | grey;
    }
  }
}

void fillTextureWhite(Scene& scene) { scene.Texture.fill(kWhite); }

void generateTexCoords(Scene& scene) {
  const uint8_t kind = scene.texCoordKind;
  for (std::size_t k = 0; k < scene.vertexCount; ++k) {
    const Vertex& p = scene.Vertices[k];
    const Ext x = p.x, y = p.y, z = p.z;
    TexCoord& t = scene.TexCoords[k];
    switch (kind) {
      case 0:
        t = planar(x, y);
        break;
      case 1:
        t = planar(y, z);
        break;
      case 2:
        t = planar(z, y);
        break;
      default:
        t = spherical(x, y, z);
        break;
    }
  }
}

void smoothBumpMap(std::array<uint8_t, kMapTexels>& h) {
  // In place on purpose: the entries before i already hold this pass's
  // values. The left neighbour is the one just written, so it is carried
  // in a register rather than read back from the store; the first entry's
  // is the last one, not yet smoothed.
  unsigned left = h[kTexelMask];
  for (std::size_t i = 0; i < kMapTexels; ++i) {
    left = (left + h[(i + 1) & kTexelMask] + h[(i - kMapSize) & kTexelMask] +
            h[(i + kMapSize) & kTexelMask]) >>
           2;
    h[i] = uint8_t(left);
  }
}

void buildBumpMap(Scene& scene) {
  auto& heights = scene.BumpMap;
  if (scene.bumpKind == 0) {
    for (uint8_t& h : heights) h = uint8_t(nextRandom(scene.randomState, 0, 255));
  } else {
    for (std::size_t k = 0; k < kMapTexels; ++k) {
      const uint32_t texel = scene.Texture[k];
      heights[k] = uint8_t(((texel & 0xFF) + (texel >> 8 & 0xFF) + (texel >> 16 & 0xFF)) / 3);
    }
  }
  for (int pass = 0; pass < kSmoothingPasses; ++pass) smoothBumpMap(heights);
}

void buildMaps(Scene& scene, bool bumpMap) {
  const int threads = scene.workers != nullptr ? scene.workers->threads() : 1;
  if (threads < 3) {
    buildEnvMap(scene);
    buildLightMap(scene);
    if (bumpMap) buildBumpMap(scene);
    return;
  }
  // The maps share no input that another one writes. The environment map
  // and the bump map are each one serial chain (a cache filled as it goes,
  // a generator's sequence and in-place smoothing), so each takes one
  // thread from the start, and the light map's rows, eight a task, fill the
  // other threads until both are done.
  constexpr int kRowsPerTask = 8;
  const int serial = bumpMap ? 2 : 1;
  auto task = [&](int t) {
    if (t == 0) {
      buildEnvMap(scene);
    } else if (t < serial) {
      buildBumpMap(scene);
    } else {
      const int first = (t - serial) * kRowsPerTask;
      buildLightMapRows(scene, first, first + kRowsPerTask);
    }
  };
  scene.workers->run(serial + kMapSize / kRowsPerTask, task);
}

}  // namespace orlesk
