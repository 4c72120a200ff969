/*
 * Scatters the control points with one random sequence, reseeded on every call.
 */
#include "maps/lights.h"
#include "profile/profile.h"

namespace orlesk {

void initControlPoints(Scene& scene) {
  scene.randomState = uint16_t(scene.timestampCounter.read());
  for (uint32_t& point : scene.controlPoints) {
    const uint32_t x = uint32_t(nextRandom(scene.randomState, 0, 399));
    const uint32_t y = uint32_t(nextRandom(scene.randomState, 0, 399));
    // For example, x = 5 and y = 2 pack to 0x00020005.
    point = (y << 16) | x;
  }
}

}  // namespace orlesk
