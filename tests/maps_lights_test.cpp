/*
 * Checks how one light is shaded and how a scene's lights become the environment map and the light
 * map, down to exact channel values. The fixture normalises the start scene's lights, builds both
 * maps once and shares them, so its tests only read that scene and make a fresh one for whatever
 * they change. Ready-made map images are held against the built maps, and must be refused when
 * lights or image differ. The remaining tests need no fixture: they set up lights of their own for
 * shading, for the edges of a spot, and for threaded against unthreaded building.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "maps/lights.h"
#include "maps/start_maps.h"
#include "scene/workers.h"
#include "shell/start_maps_data.h"

namespace orlesk {
namespace {

uint32_t texel(const std::array<uint32_t, kMapTexels>& map, int column, int row) {
  return map[std::size_t(row) * kMapSize + column];
}

// Value-initialising the light leaves the fourth channel of each colour at zero, since the loop
// fills only three. The z of -0.5 is the same for each light made here.
Light makeLight(float x, float y, std::array<uint16_t, 3> diffuse, std::array<uint16_t, 3> ambient,
                std::array<uint16_t, 3> peak, uint16_t sharpness = 5) {
  Light light{};
  light.direction = {x, y, -0.5f};
  for (int c = 0; c < 3; ++c) {
    light.diffuse[c] = diffuse[c];
    light.ambient[c] = ambient[c];
    light.peak[c] = peak[c];
  }
  light.sharpness = sharpness;
  return light;
}

TEST(MapsShadeLight, EndpointsTiesAndSharpness) {
  struct Case {
    Light light;
    long double intensity;
    std::array<int, 3> expected;
  };
  // The weights are diffuse + ambient + peak per channel: 0 + 5 + 5 = 10 in the first tie, 0 + 7 +
  // 7 = 14 in the second, so 2.5 goes to 2 and 3.5 to 4. The third channel is 6/8, which rounds to
  // 1. The last two cases differ only in sharpness: 5 gives the exponent 8 and 255 gives 64.
  const Case cases[] = {
      // Full intensity gives the peak, whatever the other weights.
      {makeLight(0, 0, {13, 1, 1}, {70, 30, 70}, {25, 255, 255}), 1, {25, 255, 255}},
      // Zero intensity leaves ambient * peak / weights: 25/10 and 49/14 are ties to even.
      {makeLight(0, 0, {0, 0, 1}, {5, 7, 1}, {5, 7, 6}), 0, {2, 4, 1}},
      // 0.9^8 * 255 = 109.8; 0.9^64 * 255 = 0.3.
      {makeLight(0, 0, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}), 0.9L, {110, 110, 110}},
      {makeLight(0, 0, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, 255), 0.9L, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(shadeLight(c.light, c.intensity), c.expected);
}

class MapsStartLights : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The suite owns this scene through a raw pointer, released here and deleted in
    // TearDownTestSuite. The lights have to be normalised before either map is built from them.
    scene_ = makeScene(64, 164).release();
    normalizeLights(*scene_);
    buildEnvMap(*scene_);
    buildLightMap(*scene_);
  }
  static void TearDownTestSuite() { delete scene_; }
  static Scene* scene_;
};
Scene* MapsStartLights::scene_ = nullptr;

TEST_F(MapsStartLights, LightMapCentreComesFromLightsOneAndTwo) {
  // Light 0 meets the centre normal with a dot product of exactly 1, so it adds nothing.
  const uint32_t centre = texel(scene_->LightMap, 256, 256);
  // The copy shows the texel in memory order, so on a little-endian machine bytes[0] is its low
  // eight bits and bytes[3] the top byte that the loop below reads with a shift.
  uint8_t bytes[4];
  std::memcpy(bytes, &centre, 4);
  EXPECT_EQ(bytes[0], 52);
  EXPECT_EQ(bytes[1], 130);
  EXPECT_EQ(bytes[2], 95);
  EXPECT_EQ(bytes[3], 0);
  EXPECT_EQ(texel(scene_->LightMap, 0, 0), 0u);
  for (uint32_t t : scene_->LightMap) ASSERT_EQ(t >> 24, 0u);
}

TEST_F(MapsStartLights, TheProgramCarriesTheMapsTheStartLightsBuild) {
  auto fresh = makeScene(64, 164);
  // A fresh scene's lights are not yet normalised, and the stored maps are refused for such
  // lights, so this has to come before takeStartMaps.
  normalizeLights(*fresh);
  ASSERT_TRUE(takeStartMaps(*fresh, shell::programStartMaps()));
  EXPECT_EQ(fresh->EnvMap, scene_->EnvMap);
  EXPECT_EQ(fresh->LightMap, scene_->LightMap);
  EXPECT_EQ(startMapsImage(*scene_).size(), shell::programStartMaps().size());
}

TEST_F(MapsStartLights, StartMapsAreTakenOnlyForTheLightsTheyWereMadeFor) {
  const std::vector<uint8_t> image = startMapsImage(*scene_);
  const std::span<const uint8_t> whole(image);
  struct Case {
    const char* what;
    void (*change)(Scene&);
    std::span<const uint8_t> image;
  };
  // Each change starts from lights that match. The two zeros compare equal as floats, so refusing
  // a negative zero in place of a plain one takes a comparison of bits, not of values.
  const Case cases[] = {
      {"direction off by one bit",
       [](Scene& s) { s.lights[2].direction.y = std::nextafter(s.lights[2].direction.y, 1.0f); },
       whole},
      {"a negative zero", [](Scene& s) { s.lights[0].direction.x = -0.0f; }, whole},
      {"one peak", [](Scene& s) { s.lights[1].peak[0] -= 1; }, whole},
      {"the unused fourth channel", [](Scene& s) { s.lights[1].ambient[3] = 1; }, whole},
      {"sharpness", [](Scene& s) { s.lights[0].sharpness = 255; }, whole},
      {"lights unnormalised", [](Scene& s) { s.lights = makeScene(64, 164)->lights; }, whole},
      {"a short image", [](Scene&) {}, whole.first(whole.size() - 1)},
      {"no image", [](Scene&) {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fresh = makeScene(64, 164);
    fresh->lights = scene_->lights;
    c.change(*fresh);
    EXPECT_FALSE(takeStartMaps(*fresh, c.image));
    // Both built maps are non-zero at this centre texel, so a zero in each shows that a refusal
    // copied nothing there.
    EXPECT_EQ(fresh->LightMap[256 * kMapSize + 256], 0u);
    EXPECT_EQ(fresh->EnvMap[256 * kMapSize + 256], 0u);
  }
}

TEST_F(MapsStartLights, EnvMapCentreMixesLightZeroPeakWithLightTwo) {
  EXPECT_EQ(texel(scene_->EnvMap, 256, 256), 0xFF37FFFFu);  // B 255, G 255, R 55
  for (uint32_t t : scene_->EnvMap) ASSERT_EQ(t >> 24, 255u);
}

TEST(MapsEnvMap, SpotSquareEdgesAndFullIntensityRadius) {
  auto scene = makeScene(64, 164);
  // Spot centre at texel (384, 128); three equal lights, so the maximum is that light alone.
  const Light light = makeLight(0.5f, -0.5f, {10, 10, 10}, {10, 20, 30}, {200, 200, 200});
  scene->lights = {light, light, light};
  buildEnvMap(*scene);
  const uint32_t black = 0xFF000000u;
  // The divisors are 10 + 10 + 200, 10 + 20 + 200 and 10 + 30 + 200. The results 9.09, 17.39 and
  // 25 round to 0x09, 0x11 and 0x19, with channel 0 in the low byte.
  const uint32_t ambient = 0xFF191109u;  // 2000/220, 4000/230, 6000/240
  const uint32_t peak = 0xFFC8C8C8u;
  struct Case {
    int column, row;
    uint32_t expected;
  };
  // Texel (130, 300) is 254 across and 172 down from the spot, about 307 away in a straight line,
  // yet still ambient: the light reaches over a square, not a disc.
  const Case cases[] = {
      {384, 128, peak},    {396, 128, peak},    {384, 116, peak},  // 12 texels out: still full
      {128, 128, ambient}, {127, 128, black},                      // 256 and 257 to the left
      {384, 384, ambient}, {384, 385, black},                      // 256 and 257 below
      {128, 0, ambient},   {130, 300, ambient},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texel(scene->EnvMap, c.column, c.row), c.expected) << c.column << "," << c.row;
  }
  // 13 texels out the spot has begun to fade.
  EXPECT_LT(texel(scene->EnvMap, 397, 128) & 0xFF, 200u);
  // The lower bound keeps the fade gradual: one texel past the full radius may cost less than 10
  // of the 200.
  EXPECT_GT(texel(scene->EnvMap, 397, 128) & 0xFF, 190u);
}

}  // namespace
}  // namespace orlesk

namespace orlesk {
namespace {

TEST(MapsLightMap, ThreadsBuildTheSameMapAsOne) {
  auto one = makeScene(64, 164), many = makeScene(64, 164);
  for (Scene* s : {one.get(), many.get()}) {
    // The same fixed counter value in both scenes makes randomizeLights give both the same lights;
    // without it the maps could not be compared.
    s->timestampCounter = {true, 321};
    randomizeLights(*s);
    normalizeLights(*s);
  }
  Workers pool(5);
  // Only this scene gets the pool, and the comparison is exact, so splitting the work may not
  // change a single texel.
  many->workers = &pool;
  buildLightMap(*one);
  buildLightMap(*many);
  EXPECT_EQ(one->LightMap, many->LightMap);
}

}  // namespace
}  // namespace orlesk
