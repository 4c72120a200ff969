// The light and environment maps of the start-up lights, built once by the
// program's build and carried in it: the lights are constants, and building
// the two maps at extended precision takes a third of a one-thread start.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scene/store.h"

namespace orlesk {

// The scene's lights as they stand, then its environment and light maps.
std::vector<uint8_t> startMapsImage(const Scene& scene);

// Copies the image's two maps into the scene and returns true when the image
// was made for exactly the scene's lights, bit for bit; otherwise leaves the
// scene alone and returns false, and the maps are the caller's to build.
bool takeStartMaps(Scene& scene, std::span<const uint8_t> image);

}  // namespace orlesk
