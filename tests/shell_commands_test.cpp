// The window procedure's commands, driven through the real start-up.
#include <gtest/gtest.h>

#include "scene/texture_scroll.h"
#include "shell_test_app.h"

namespace orlesk::shell {
namespace {

using Commands = AppCommands;

TEST_F(Commands, SettingsCycleAndWrap) {
  // Thirteen presses bring the mode to 0 and one more to 1, which pins both where the cycle wraps
  // and the value it wraps to.
  for (int i = 0; i < 13; ++i) key(vk::Space);
  EXPECT_EQ(s().RenderMode, 0);
  key(vk::Space);
  EXPECT_EQ(s().RenderMode, 1);
  key(vk::F1);
  EXPECT_EQ(s().trailMode, 0xFF);
  key(vk::F1);
  EXPECT_EQ(s().trailMode, 0);
  key(vk::F11);
  EXPECT_EQ(s().autoRotateStep, 0u);
  key(vk::F11);
  EXPECT_EQ(s().autoRotateStep, 1u);
  for (int i = 0; i < 3; ++i) key(vk::F12);
  EXPECT_EQ(s().rotationAxis, 0);
  for (int i = 0; i < 4; ++i) key(vk::F5);
  EXPECT_EQ(s().texCoordKind, 0);
  const float zoom = s().zoom;
  key(vk::F3);
  key(vk::Subtract);
  // The two factors are applied one after the other in float, so the exact comparison needs the
  // same order. 1.2 times 0.8 is 0.96, so zooming in and then out does not restore the old value.
  EXPECT_EQ(s().zoom, (zoom * 1.2f) * 0.8f);
  EXPECT_NE(s().zoom, zoom);
  key(vk::Up);  // taken, does nothing
  EXPECT_EQ(s().RenderMode, 1);
}

TEST_F(Commands, F2CyclesTheSixSourcesAndReparsesTheFile) {
  // A copy, because the other sources overwrite the mesh tables before the file is loaded again.
  const auto faces = std::vector<Face>(s().Faces.begin(), s().Faces.begin() + s().faceCount);
  key(vk::F2);
  EXPECT_EQ(s().vertexCount, 76);
  EXPECT_EQ(s().faceCount, 109);
  key(vk::F2);
  EXPECT_EQ(s().vertexCount, 4);
  for (int source = 3; source <= 5; ++source) {
    key(vk::F2);
    EXPECT_EQ(int(s().MeshSource), source);
  }
  // The sixth press wraps to the file. Its face count and second corner indices must match those
  // saved before the first press.
  key(vk::F2);
  EXPECT_EQ(s().MeshSource, MeshSource::File);
  ASSERT_EQ(s().faceCount, faces.size());
  for (std::size_t f = 0; f < faces.size(); ++f) EXPECT_EQ(s().Faces[f].b, faces[f].b);
}

TEST_F(Commands, TabDrawsNewLightsFromTheCounter) {
  const auto before = s().LightMap;
  key(vk::Tab);
  EXPECT_NE(s().LightMap, before);
  for (const Light& l : s().lights) EXPECT_LE(l.direction.z, 0.0f);
}

TEST_F(Commands, RightDragScrollsTheTexture) {
  const auto before = s().Texture;
  mouse(MessageKind::RightDown, 100, 50);
  mouse(MessageKind::MouseMove, 110, 50);  // 10 pixels right: the image moves right
  // Columns 0 to 9 keep their old texels and the rest read ten columns to the left, so column 10
  // shows the old column 0.
  for (int row : {0, 300})
    for (int c = 0; c < 512; ++c)
      EXPECT_EQ(s().Texture[row * 512 + c], before[row * 512 + (c < 10 ? c : c - 10)]);
  const auto moved = s().Texture;
  mouse(MessageKind::MouseMove, 710, 50);  // 600 at once: nothing on that axis
  EXPECT_EQ(s().Texture, moved);
  mouse(MessageKind::RightUp, 710, 50);
  // The button is up, so this large move must not scroll.
  mouse(MessageKind::MouseMove, 0, 0);
  EXPECT_EQ(s().Texture, moved);
  EXPECT_EQ(s().textureDragActive, 0);
}

TEST_F(Commands, LeftButtonActsOnlyForTheProfileSources) {
  mouse(MessageKind::LeftDown, 10, 10);
  EXPECT_EQ(s().paramDragActive, 0);
  // Three presses go from the file to source 3, the first of the profile sources.
  for (int i = 0; i < 3; ++i) key(vk::F2);
  mouse(MessageKind::LeftDown, 10, 10);  // outside the panel
  EXPECT_EQ(s().paramDragActive, 1);
  // 300 & 255 gives 44 for the first parameter, and 158 - 30 gives 128 for the second.
  mouse(MessageKind::MouseMove, 300, 158);
  EXPECT_EQ(s().profileParams[0][0], 44u);
  EXPECT_EQ(s().profileParams[0][1], 128u);
  mouse(MessageKind::LeftUp, 300, 158);
  EXPECT_EQ(s().paramDragActive, 0);
}

TEST(ScrollTexture, VerticalThenHorizontalKeepingTheLeftBehindEdge) {
  auto s = makeScene(640, 480);
  // Each texel holds its own index, so a value read later tells which row and column it came from.
  for (std::size_t i = 0; i < kMapTexels; ++i) s->Texture[i] = uint32_t(i);
  scrollTexture(*s, 0, 3);  // up by 3: rows 509 to 511 keep theirs
  EXPECT_EQ(s->Texture[0], uint32_t(3 * 512));
  EXPECT_EQ(s->Texture[509 * 512], uint32_t(509 * 512));
  scrollTexture(*s, 2, 0);  // left by 2: the last two columns keep theirs
  EXPECT_EQ(s->Texture[0], uint32_t(3 * 512 + 2));
  EXPECT_EQ(s->Texture[511], uint32_t(3 * 512 + 511));
  scrollTexture(*s, 0, -1);  // down by 1: row 0 keeps its content
  EXPECT_EQ(s->Texture[512], uint32_t(3 * 512 + 2));
  EXPECT_EQ(s->Texture[0], uint32_t(3 * 512 + 2));
  const auto before = s->Texture;
  // A shift by the full 512 texels leaves nothing to move, in either direction, and the image
  // stays as it is.
  scrollTexture(*s, 512, -512);
  EXPECT_EQ(s->Texture, before);
}

}  // namespace
}  // namespace orlesk::shell
