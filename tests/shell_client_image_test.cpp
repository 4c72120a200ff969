#include <gtest/gtest.h>

#include <cstdint>

#include "shell/client_image.h"

namespace orlesk::shell {
namespace {

constexpr uint32_t kMarker = 0x00123456;

// Every frame pixel names its own row and column, with a non-zero fourth
// byte that must never reach the window.
std::unique_ptr<Scene> sceneWithTaggedFrame(uint16_t width, uint16_t height) {
  auto scene = makeScene(width, height);
  for (uint32_t row = 0; row < scene->screenHeight(); ++row)
    for (uint32_t col = 0; col < width; ++col)
      scene->FrameBuffer[row * width + col] = 0xAB000000u | row << 10 | col;
  for (uint32_t row = 0; row < kPanelStorageRows; ++row)
    for (uint32_t col = 0; col < kPanelSize; ++col)
      scene->PanelBuffer[row * kPanelSize + col] = 0xFF000000u | row << 10 | col;
  return scene;
}

uint32_t tag(uint32_t row, uint32_t col) { return row << 10 | col; }

ClientImage clientFor(const Scene& scene, uint32_t fill) {
  ClientImage image;
  resizeClient(image, scene.screenWidth, scene.viewHeight + kLabelStripHeight);
  std::fill(image.pixels.begin(), image.pixels.end(), fill);
  return image;
}

uint32_t at(const ClientImage& image, int x, int y) {
  return image.pixels[std::size_t(y) * image.width + x];
}

TEST(ShellClientImage, EraseAndLabelStrip) {
  ClientImage image;
  resizeClient(image, 640, 410);
  ASSERT_EQ(image.pixels.size(), 640u * 410u);
  EXPECT_EQ(at(image, 639, 409), kClassBackground);
  paintLabelStripBlack(image);
  EXPECT_EQ(at(image, 0, 0), 0u);
  EXPECT_EQ(at(image, 639, 29), 0u);
  EXPECT_EQ(at(image, 0, 30), kClassBackground);
  eraseClient(image);
  EXPECT_EQ(at(image, 639, 29), kClassBackground);
}

// 640 x 480: viewHeight 380, so 410 destination rows are stretched from 380
// and only the first 380 of them fit below the strip.
TEST(ShellClientImage, ViewStretchFullWidth) {
  auto scene = sceneWithTaggedFrame(640, 480);
  ClientImage image = clientFor(*scene, kMarker);
  copyView(image, *scene);
  struct Case {
    int clientX, clientY;
    uint32_t frameRow, frameCol;
  };
  for (const Case& c : {Case{0, 30, 0, 0}, Case{639, 30, 0, 639}, Case{5, 70, 37, 5},
                        Case{5, 71, 38, 5}, Case{100, 409, 351, 100}, Case{639, 409, 351, 639}}) {
    SCOPED_TRACE(testing::Message() << "client " << c.clientX << "," << c.clientY);
    EXPECT_EQ(at(image, c.clientX, c.clientY), tag(c.frameRow, c.frameCol));
  }
  for (int x = 0; x < 640; x += 71) EXPECT_EQ(at(image, x, 29), kMarker) << "label strip row";
}

// For the profile sources the whole width is squeezed into 240 columns; the
// right 400 columns are left alone, and switching back widens it again.
TEST(ShellClientImage, ViewSqueezedForProfileSources) {
  auto scene = sceneWithTaggedFrame(640, 480);
  ClientImage image = clientFor(*scene, kMarker);
  scene->MeshSource = MeshSource::Revolved;
  copyView(image, *scene);
  struct Case {
    int clientX, clientY;
    uint32_t frameRow, frameCol;
  };
  for (const Case& c : {Case{0, 30, 0, 0}, Case{1, 30, 0, 2}, Case{2, 71, 38, 5},
                        Case{3, 71, 38, 8}, Case{239, 409, 351, 637}}) {
    SCOPED_TRACE(testing::Message() << "client " << c.clientX << "," << c.clientY);
    EXPECT_EQ(at(image, c.clientX, c.clientY), tag(c.frameRow, c.frameCol));
  }
  for (int y = 30; y < 410; y += 19) {
    EXPECT_EQ(at(image, 240, y), kMarker);
    EXPECT_EQ(at(image, 639, y), kMarker);
  }

  scene->MeshSource = MeshSource::File;
  copyView(image, *scene);
  EXPECT_EQ(at(image, 240, 30), tag(0, 240));
  EXPECT_EQ(at(image, 639, 409), tag(351, 639));
}

TEST(ShellClientImage, PanelPlacement) {
  auto scene = sceneWithTaggedFrame(640, 480);
  ClientImage image = clientFor(*scene, kMarker);
  copyPanel(image, *scene);
  // viewHeight - 370 = 10: the panel's bottom and right edges are the client's.
  EXPECT_EQ(at(image, 240, 10), tag(0, 0));
  EXPECT_EQ(at(image, 639, 409), tag(399, 399));
  EXPECT_EQ(at(image, 300, 200), tag(190, 60));
  EXPECT_EQ(at(image, 240, 9), kMarker);
  EXPECT_EQ(at(image, 239, 10), kMarker);
}

// A screen too low for the panel: its top rows fall above the client area
// and are clipped, nothing is written outside the image.
TEST(ShellClientImage, PanelClippedAboveClientArea) {
  auto scene = sceneWithTaggedFrame(640, 400);  // panel top at 300 - 370 = -70
  ClientImage image = clientFor(*scene, kMarker);
  const std::size_t size = image.pixels.size();
  image.pixels.resize(size + 64, kMarker);  // guard after the last row
  copyPanel(image, *scene);
  EXPECT_EQ(at(image, 240, 0), tag(70, 0));
  EXPECT_EQ(at(image, 639, 329), tag(399, 399));
  for (std::size_t i = size; i < image.pixels.size(); ++i) ASSERT_EQ(image.pixels[i], kMarker);
}

}  // namespace
}  // namespace orlesk::shell
