/*
 * Draws text labels into a client image in memory and examines the pixels. The fixture opens the
 * renderer and fills the image with a colour that no label contains, so whatever differs from the
 * fill was drawn by the label. Tests that draw more than once and measure each result clear the
 * image in between.
 */
#include <gtest/gtest.h>

#include "scene/render.h"
#include "shell/label.h"

namespace orlesk::shell {
namespace {

// Pixels are stored row by row. The position is not checked, so callers must stay inside the
// image.
uint32_t at(const ClientImage& image, int x, int y) {
  return image.pixels[std::size_t(y) * image.width + x];
}

// Not grey, so no shade of the black-on-white label can be taken for it.
constexpr uint32_t kFill = 0x00FF00FF;

// Compares the low byte with the two above it and ignores the top byte. The shift binds tighter
// than the mask, so p >> 8 & 0xFF is the second byte.
bool isGrey(uint32_t p) { return (p & 0xFF) == (p >> 8 & 0xFF) && (p & 0xFF) == (p >> 16 & 0xFF); }

class ShellLabel : public testing::Test {
 protected:
  void SetUp() override {
    const Result opened = label.open();
    ASSERT_TRUE(opened) << opened.error;
    clear();
  }
  void clear() {
    resizeClient(image, 640, 410);
    std::fill(image.pixels.begin(), image.pixels.end(), kFill);
  }
  // Width of the opaque box whose top-left corner is at (x, y).
  int boxWidth(int x, int y) const {
    // The test against the image width comes first, so a box that reaches the right edge is not
    // read past it.
    int w = 0;
    while (x + w < image.width && at(image, x + w, y) != kFill) ++w;
    return w;
  }
  LabelRenderer label;
  ClientImage image;
};

TEST_F(ShellLabel, BlackOnWhiteBoxAtItsPosition) {
  label.draw(image, modeName(13), 10, 10);
  EXPECT_GE(label.lineHeight(), 12);
  EXPECT_LE(label.lineHeight(), 16);
  EXPECT_EQ(at(image, 9, 10), kFill);
  EXPECT_EQ(at(image, 10, 9), kFill);
  EXPECT_EQ(at(image, 10, 10 + label.lineHeight()), kFill);
  const int width = boxWidth(10, 10);
  EXPECT_GT(width, 150);
  EXPECT_LT(width, 500);
  int dark = 0, white = 0;
  for (int y = 10; y < 10 + label.lineHeight(); ++y)
    for (int x = 10; x < 10 + width; ++x) {
      const uint32_t p = at(image, x, y);
      ASSERT_TRUE(isGrey(p)) << x << "," << y;
      ASSERT_NE(p, kFill) << x << "," << y;
      dark += (p & 0xFF) < 0x80;
      // The whole value is compared, so a white pixel must also have a top byte of 0.
      white += p == 0xFFFFFF;
    }
  EXPECT_GT(dark, 100);
  EXPECT_GT(white, dark);
}

TEST_F(ShellLabel, TrailingSpacesShowAsWhite) {
  label.draw(image, modeName(1), 10, 10);  // "Flat Shading" and 24 spaces
  const int padded = boxWidth(10, 10);
  clear();
  // The first 12 characters are "Flat Shading" without the padding.
  label.draw(image, modeName(1).substr(0, 12), 10, 10);
  const int bare = boxWidth(10, 10);
  // Holds when the 24 spaces add more than 48 pixels, over two for each.
  ASSERT_GT(padded, bare + 24 * 2);
  clear();
  label.draw(image, modeName(1), 10, 10);
  for (int y = 10; y < 10 + label.lineHeight(); ++y)
    for (int x = 10 + bare + 2; x < 10 + padded; ++x) ASSERT_EQ(at(image, x, y), 0xFFFFFFu);
}

TEST_F(ShellLabel, EachTextIsRenderedOnce) {
  label.draw(image, modeName(2), 10, 10);
  // A copy, because clear overwrites the pixels before the second drawing is compared.
  const std::vector<uint32_t> first = image.pixels;
  ASSERT_EQ(label.cacheSize(), 1u);
  clear();
  label.draw(image, modeName(2), 10, 10);
  EXPECT_EQ(label.cacheSize(), 1u);
  EXPECT_EQ(image.pixels, first);
  label.draw(image, modeName(3), 10, 10);
  EXPECT_EQ(label.cacheSize(), 2u);
}

TEST_F(ShellLabel, ClippedAtEveryEdge) {
  const std::size_t size = image.pixels.size();
  // The height stays 410, so a write past the last row lands in these extra pixels, where the loop
  // below finds it.
  image.pixels.resize(size + 4096, 0x00ABCDEF);  // guard after the last row
  // The first two positions leave part of the label over the top-left and bottom-right corners.
  // The last two lie wholly outside.
  for (const auto& [x, y] : {std::pair{-50, -8}, std::pair{600, 400}, std::pair{639, -3},
                             std::pair{-1000, 5}, std::pair{5, 1000}})
    label.draw(image, modeName(13), x, y);
  for (std::size_t i = size; i < image.pixels.size(); ++i) ASSERT_EQ(image.pixels[i], 0x00ABCDEFu);
  EXPECT_NE(at(image, 0, 0), kFill);
  EXPECT_NE(at(image, 639, 409), kFill);
}

}  // namespace
}  // namespace orlesk::shell
