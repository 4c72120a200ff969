/*
 * Packs the environment and light maps behind a key made from the lights, and restores them when
 * the key fits. Writing and checking share one key function, so both agree on its layout. The maps
 * themselves are not checked against the lights, so they must be up to date when an image is made.
 */
#include "maps/start_maps.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orlesk {

namespace {

constexpr char kMagic[8] = {'o', 'r', 'l', 'm', 'a', 'p', 's', '1'};
// Each light: three direction floats, then diffuse, ambient and peak, then sharpness.
constexpr std::size_t kLightKeyBytes = 3 * 4 + 3 * 4 * 2 + 2;
constexpr std::size_t kHeaderBytes = 128;
// With three lights the key takes 8 + 3 * 38 = 122 bytes; a longer one would be cut by the resize
// in header.
static_assert(sizeof kMagic + kLightCount * kLightKeyBytes <= kHeaderBytes);
constexpr std::size_t kMapBytes = kMapTexels * sizeof(uint32_t);
constexpr std::size_t kImageBytes = kHeaderBytes + 2 * kMapBytes;

void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  // Low byte first: 0x1234 in two bytes gives 0x34, 0x12.
  for (int k = 0; k < bytes; ++k) out.push_back(uint8_t(v >> 8 * k));
}

// The lights as bytes, so that a direction matches only bit for bit.
std::vector<uint8_t> header(const Scene& scene) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  for (const Light& light : scene.lights) {
    for (float d : {light.direction.x, light.direction.y, light.direction.z})
      put(out, std::bit_cast<uint32_t>(d), 4);
    for (const auto* channels : {&light.diffuse, &light.ambient, &light.peak})
      for (uint16_t c : *channels) put(out, c, 2);
    put(out, light.sharpness, 2);
  }
  out.resize(kHeaderBytes, 0);
  return out;
}

void appendMap(std::vector<uint8_t>& out, const std::array<uint32_t, kMapTexels>& map) {
  // Texels keep the machine's own byte order, unlike the key.
  const auto* bytes = reinterpret_cast<const uint8_t*>(map.data());
  out.insert(out.end(), bytes, bytes + kMapBytes);
}

}  // namespace

std::vector<uint8_t> startMapsImage(const Scene& scene) {
  std::vector<uint8_t> out = header(scene);
  out.reserve(kImageBytes);
  appendMap(out, scene.EnvMap);
  appendMap(out, scene.LightMap);
  return out;
}

bool takeStartMaps(Scene& scene, std::span<const uint8_t> image) {
  // The exact size keeps the comparison and both copies in bounds.
  if (image.size() != kImageBytes) return false;
  const std::vector<uint8_t> key = header(scene);
  if (!std::equal(key.begin(), key.end(), image.begin())) return false;
  std::memcpy(scene.EnvMap.data(), image.data() + kHeaderBytes, kMapBytes);
  std::memcpy(scene.LightMap.data(), image.data() + kHeaderBytes + kMapBytes, kMapBytes);
  return true;
}

}  // namespace orlesk
