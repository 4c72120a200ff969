/*
 * Writes client images to PNG files in the test's temporary directory and reads them back,
 * checking size, colours and error reports. Pixels are 32-bit values with red, green and blue in
 * the low three bytes, and the top byte does not survive the trip. Both directions return a
 * Result, and a failed read must leave the caller's image as it was.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "shell/png_writer.h"

namespace orlesk::shell {
namespace {

std::string tempPath(const char* name) { return testing::TempDir() + "orlesk_png_" + name; }

ClientImage sample(int width, int height) {
  ClientImage image;
  image.width = width;
  image.height = height;
  // The multiplier is odd, so different indices give different 32-bit values. The product wraps
  // and also fills the top byte, which lets the round trip show that this byte is dropped.
  for (int i = 0; i < width * height; ++i) image.pixels.push_back(uint32_t(i) * 0x9E3779B1u);
  return image;
}

TEST(ShellPng, RoundTripKeepsColoursAndDropsTheFourthByte) {
  // Width and height differ, so swapping them would be noticed.
  const ClientImage image = sample(7, 5);
  const std::string path = tempPath("round.png");
  const Result written = writePng(path, image);
  ASSERT_TRUE(written) << written.error;
  ClientImage back;
  const Result read = readPng(path, back);
  ASSERT_TRUE(read) << read.error;
  ASSERT_EQ(back.width, 7);
  ASSERT_EQ(back.height, 5);
  ASSERT_EQ(back.pixels.size(), image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    ASSERT_EQ(back.pixels[i], image.pixels[i] & 0x00FFFFFF) << "pixel " << i;
  std::remove(path.c_str());
}

// A capture tool may store an alpha channel; it is ignored, not blended.
TEST(ShellPng, ReadsRgbaIgnoringAlpha) {
  const std::string path = tempPath("rgba.png");
  // The same bytes as red, green, blue and alpha for three pixels, with alpha 0, 128 and 255.
  // Blending would alter the first two, but 10, 20, 30 must come back as 0x0A141E.
  const png_byte rgba[] = {10, 20, 30, 0, 200, 100, 50, 128, 1, 2, 3, 255};
  png_image picture{};
  // libpng's simplified interface wants the structure zeroed and its version set before use.
  picture.version = PNG_IMAGE_VERSION;
  picture.width = 3;
  picture.height = 1;
  picture.format = PNG_FORMAT_RGBA;
  // A row stride of 0 tells libpng that the rows are packed without gaps.
  ASSERT_TRUE(png_image_write_to_file(&picture, path.c_str(), 0, rgba, 0, nullptr));
  ClientImage back;
  const Result read = readPng(path, back);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(back.pixels, (std::vector<uint32_t>{0x0A141E, 0xC86432, 0x010203}));
  std::remove(path.c_str());
}

TEST(ShellPng, BadFilesAreRefusedAndLeaveTheImageAlone) {
  const std::string good = tempPath("good.png");
  ASSERT_TRUE(writePng(good, sample(16, 16)));
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The cuts and the header change below need this length, as size() - 30 would wrap for a shorter
  // file.
  ASSERT_GT(bytes.size(), 60u);

  std::string huge = bytes;  // width field of the header set to 0x7FFFFFFF
  // The width is stored high byte first at offset 16, after the 8-byte signature and the header
  // chunk's length and type, four bytes each.
  huge[16] = 0x7F, huge[17] = huge[18] = huge[19] = char(0xFF);
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"text", "not a picture at all"},
      {"signature only", bytes.substr(0, 8)},
      {"cut in the header", bytes.substr(0, 20)},
      {"cut in the data", bytes.substr(0, bytes.size() - 30)},
      {"huge width", huge},
  };
  for (const auto& c : cases) {
    const std::string path = tempPath("bad.png");
    std::ofstream(path, std::ios::binary) << c.content;
    // Filled beforehand, so that a refused file can be seen to leave the pixels and width
    // untouched.
    ClientImage out = sample(2, 2);
    const ClientImage before = out;
    const Result r = readPng(path, out);
    EXPECT_FALSE(r) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
    EXPECT_EQ(out.pixels, before.pixels) << c.name;
    EXPECT_EQ(out.width, 2) << c.name;
    std::remove(path.c_str());
  }
  ClientImage out;
  const Result r = readPng(tempPath("missing.png"), out);
  EXPECT_FALSE(r);
  EXPECT_FALSE(r.error.empty());
  std::remove(good.c_str());
}

TEST(ShellPng, WriteFailuresAreReported) {
  // Both writes run before the loop body starts. The first fails on a missing directory and the
  // second on an image without pixels.
  for (const Result& r : {writePng(testing::TempDir() + "no/such/dir/x.png", sample(2, 2)),
                          writePng(tempPath("empty.png"), ClientImage{})}) {
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
  }
  // The file is expected to be missing, so a null pointer is the good outcome here.
  std::FILE* f = std::fopen(tempPath("empty.png").c_str(), "rb");
  EXPECT_EQ(f, nullptr) << "a failed write leaves no file";
  if (f) std::fclose(f);
}

}  // namespace
}  // namespace orlesk::shell
