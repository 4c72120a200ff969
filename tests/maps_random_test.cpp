/*
 * Checks the 16-bit random generator and the scene set-up that draws from it: light directions,
 * light colours and control points. seededScene plants a known value in the scene's timestamp
 * counter, the code under test reads it once as its seed, and the tests compare the outcome with
 * worked values or ranges. One state runs through successive draws, so adding or reordering a draw
 * changes the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "maps/lights.h"
#include "profile/profile.h"

namespace orlesk {
namespace {

TEST(MapsNextRandom, KnownSequenceAndExclusiveUpperBound) {
  uint16_t state = 0;
  for (int expected : {57, 164, 277, 391, 406}) EXPECT_EQ(nextRandom(state, 0, 800), expected);

  // The state has 65,536 values, so 200,000 draws outlast its longest possible cycle and the
  // extremes found are final.
  state = 0;
  int lowest = 255, highest = 0;
  for (int n = 0; n < 200000; ++n) {
    const int r = nextRandom(state, 0, 255);
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 254);
  state = 0;
  EXPECT_EQ(nextRandom(state, 220, 255), 222);  // the offset is added to lo
}

// Replaces the scene in holder, which destroys the one it held, so a reference from an earlier
// call dangles afterwards. The returned reference is good for as long as holder keeps this scene.
Scene& seededScene(std::unique_ptr<Scene>& holder, uint16_t seed) {
  holder = makeScene(64, 164);
  holder->timestampCounter.seeded = true;
  holder->timestampCounter.next = seed;
  return *holder;
}

TEST(MapsRandomizeLights, DrawOrderFromAKnownSeed) {
  std::unique_ptr<Scene> holder;
  Scene& scene = seededScene(holder, 0);
  randomizeLights(scene);
  EXPECT_EQ(scene.timestampCounter.next, 1u);  // one read of the counter
  const Vector& d = scene.lights[0].direction;
  EXPECT_EQ(d.x, -0.8575f);  // (57 - 400) / 400
  EXPECT_EQ(d.y, -0.59f);    // (164 - 400) / 400
  EXPECT_EQ(d.z, -0.694f);   // -347 / 500
}

TEST(MapsRandomizeLights, ColoursInRangeAndUnitDirectionsOnTheViewerSide) {
  for (uint16_t seed : {0, 1, 777, 0x9248, 65535}) {
    std::unique_ptr<Scene> holder;
    Scene& scene = seededScene(holder, seed);
    // A marker value: it must survive both calls, as neither may write the sharpness.
    for (Light& light : scene.lights) light.sharpness = 7;
    randomizeLights(scene);
    normalizeLights(scene);
    for (const Light& light : scene.lights) {
      const Vector& d = light.direction;
      EXPECT_NEAR(std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z), 1.0, 1e-6);
      EXPECT_LE(d.z, 0.0f);
      EXPECT_EQ(light.sharpness, 7);
      for (int c = 0; c < 4; ++c) {
        EXPECT_GE(light.peak[c], 220);
        EXPECT_LE(light.peak[c], 254);
      }
      for (int c = 0; c < 3; ++c) {
        EXPECT_GE(light.diffuse[c], 100);
        EXPECT_LT(light.diffuse[c], light.peak[c]);
        EXPECT_GE(light.ambient[c], 1);
        EXPECT_LT(light.ambient[c], light.diffuse[c]);
      }
    }
  }
}

TEST(MapsNormalizeLights, ZeroDirectionStaysZero) {
  auto scene = makeScene(64, 164);
  scene->lights[1].direction = {0, 0, 0};
  // This vector has length 5 and becomes 0.6, 0, -0.8. The zero vector above has no length to
  // divide by and must not turn into NaN.
  scene->lights[2].direction = {3, 0, -4};
  normalizeLights(*scene);
  EXPECT_EQ(scene->lights[0].direction.z, -1.0f);
  EXPECT_EQ(scene->lights[1].direction.x, 0.0f);
  EXPECT_EQ(scene->lights[1].direction.z, 0.0f);
  EXPECT_EQ(scene->lights[2].direction.x, 0.6f);
  EXPECT_EQ(scene->lights[2].direction.z, -0.8f);
}

TEST(MapsInitControlPoints, SeedsOnceAndStaysInsideThePanel) {
  std::unique_ptr<Scene> holder;
  Scene& scene = seededScene(holder, 0);
  initControlPoints(scene);
  EXPECT_EQ(scene.timestampCounter.next, 1u);
  EXPECT_EQ(scene.controlPoints[0], (81u << 16) | 28u);  // 399 * 4681 >> 16, 399 * 13458 >> 16
  for (uint16_t seed : {1, 4242, 65535}) {
    initControlPoints(seededScene(holder, seed));
    for (uint32_t p : holder->controlPoints) {
      // With an exclusive bound of 399 the largest draw is 399 * 65535 >> 16 = 398.
      EXPECT_LE(p & 0xFFFF, 398u);
      EXPECT_LE(p >> 16, 398u);
    }
  }
}

}  // namespace
}  // namespace orlesk
