/*
 * Pins the mode names and the values makeScene derives from the screen size.
 */
#include "scene/store.h"

#include <gtest/gtest.h>

#include <cstring>

#include "scene/render.h"

namespace orlesk {
namespace {

TEST(Store, ModeNamesAreThirtySixCharactersEach) {
  for (int mode = 0; mode < kModeCount; ++mode) EXPECT_EQ(modeName(mode).size(), 36u) << mode;
  EXPECT_EQ(modeName(5).substr(0, 15), "Texture Maping ");
  EXPECT_EQ(modeName(8).substr(0, 34), "Bump and Texture Mapping Pararell ");
  EXPECT_EQ(modeName(13), "Simple line without z coord. interp.");
  // Short names are padded with spaces to 36; the name of mode 13 fills them exactly.
  EXPECT_EQ(modeName(0), "Nodes of object                     ");
}

TEST(Store, StartValuesAndScreenSizes) {
  auto s = makeScene(1280, 1024);
  EXPECT_EQ(s->RenderMode, 1);
  EXPECT_EQ(s->vertexCount, 4);
  EXPECT_EQ(s->faceCount, 4);
  // The view is 100 rows shorter than the screen. Zoom is half the view, 924 / 2 = 462, but the
  // centre is half the full height.
  EXPECT_EQ(s->viewHeight, 924);
  EXPECT_EQ(s->screenCentreX, 640u);
  EXPECT_EQ(s->screenCentreY, 512u);
  EXPECT_EQ(s->zoom, 462.0f);
  EXPECT_EQ(s->outlineLimit[0], 1277.0f);
  EXPECT_EQ(s->outlineLimit[1], 1021.0f);
  EXPECT_EQ(s->FrameBuffer.size(), 1280u * 1024u);
  // Comparing bits catches a change in the last place of the float.
  uint32_t unitBits;
  float unit = Scene::angleUnit;
  std::memcpy(&unitBits, &unit, 4);
  EXPECT_EQ(unitBits, 0x3CC90FDAu);
  EXPECT_EQ(s->axisPoints[0], (15u << 16) | 15u);
  // 641 x 481: halving drops the remainder.
  auto odd = makeScene(641, 481);
  EXPECT_EQ(odd->screenCentreX, 320u);
  EXPECT_EQ(odd->screenCentreY, 240u);
  // The view is 381 high, halved as an integer: 190, not 190.5.
  EXPECT_EQ(odd->zoom, 190.0f);
}

}  // namespace
}  // namespace orlesk
