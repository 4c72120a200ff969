// The sheet's tiles against the headless runner's frames of the same modes
// at the same angle, scaled down by the same box rule.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell/png_writer.h"
#include "shell/sheet.h"

namespace orlesk::shell {
namespace {

namespace fs = std::filesystem;

std::vector<uint32_t> readWords(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  const std::string bytes = all.str();
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

// The rule, written out: each channel of a tile pixel is the mean of the
// factor x factor block, rounded half up.
uint32_t boxPixel(const std::vector<uint32_t>& source, int pitch, int factor, int c, int r) {
  uint32_t pixel = 0;
  for (int channel = 0; channel < 3; ++channel) {
    uint32_t sum = 0;
    for (int y = r * factor; y < (r + 1) * factor; ++y)
      for (int x = c * factor; x < (c + 1) * factor; ++x)
        sum += source[std::size_t(y) * pitch + x] >> (8 * channel) & 0xFF;
    const uint32_t n = uint32_t(factor * factor);
    pixel |= (sum * 2 + n) / (2 * n) << (8 * channel);
  }
  return pixel;
}

// The block's pixel with the greatest channel sum, the first on a tie.
uint32_t brightestPixel(const std::vector<uint32_t>& source, int pitch, int factor, int c, int r) {
  uint32_t best = 0;
  int bestSum = -1;
  for (int y = r * factor; y < (r + 1) * factor; ++y)
    for (int x = c * factor; x < (c + 1) * factor; ++x) {
      const uint32_t p = source[std::size_t(y) * pitch + x] & 0xFFFFFF;
      const int sum = int(p & 0xFF) + int(p >> 8 & 0xFF) + int(p >> 16 & 0xFF);
      if (sum > bestSum) best = p, bestSum = sum;
    }
  return best;
}

// Counts the tile's pixels that differ from the scaled source; also whether
// the tile shows anything but black.
int mismatches(const ClientImage& sheet, int left, int top, const std::vector<uint32_t>& source,
               int pitch, int w, int h, int factor, bool* lit, bool brightest = false) {
  int bad = 0;
  for (int r = 0; r < h / factor; ++r)
    for (int c = 0; c < w / factor; ++c) {
      const uint32_t shown = sheet.pixels[std::size_t(top + r) * sheet.width + left + c];
      bad += shown != (brightest ? brightestPixel(source, pitch, factor, c, r)
                                 : boxPixel(source, pitch, factor, c, r));
      if (lit && shown != 0) *lit = true;
    }
  return bad;
}

// Every mode and both maps get a whole tile, caption included, whatever the
// count of modes: none is clipped off the sheet's edge.
TEST(SheetLayout, EveryTileLiesInsideTheSheet) {
  for (const auto& [w, h] : {std::pair{640, 380}, std::pair{1280, 924}, std::pair{16384, 380}}) {
    const SheetLayout l = sheetLayout(w, h);
    for (int tile = 0; tile < SheetLayout::kTiles; ++tile) {
      EXPECT_LE(l.tileX(tile) + l.tileWidth, l.width) << w << "x" << h << " tile " << tile;
      EXPECT_LE(l.tileY(tile) + l.tileHeight + SheetLayout::kCaptionHeight, l.height)
          << w << "x" << h << " tile " << tile;
    }
  }
}

TEST(ShellSheet, TilesAreTheHeadlessFramesScaledDown) {
  const fs::path dir = fs::path(testing::TempDir()) / ("orlesk-sheet-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string model = std::string(ORLESK_SOURCE_DIR) + "/samples/cube.3ds";
  const std::string common =
      " --screen 640x480 --seed 5 '" + model + "' 2>'" + (dir / "err").string() + "'";
  ASSERT_EQ(
      std::system(
          ("'" ORLESK_BINARY "' --sheet '" + (dir / "sheet.png").string() + "'" + common).c_str()),
      0);

  // The same angle through the keys: stop, zoom out three times, the
  // spherical mapping, start, then 40 steps about the first axis and 24
  // about the second.
  std::ostringstream script;
  script << "key F11\nkey F4\nkey F4\nkey F4\nkey F5\nkey F5\nkey F5\nkey F11\nframes 38\n"
         << "key F12\nframes 23\nkey F11\n"
         << "state " << (dir / "state").string() << "\n";
  for (int i = 0; i < kModeCount; ++i) {
    const int mode = (1 + i) % kModeCount;  // the runner starts in mode 1
    script << "frames 1\ndump framebuffer " << (dir / ("fb" + std::to_string(mode))).string()
           << "\nkey Space\n";
  }
  script << "dump lightmap " << (dir / "lightmap").string() << "\ndump envmap "
         << (dir / "envmap").string() << "\n";
  std::ofstream(dir / "script") << script.str();
  ASSERT_EQ(std::system(("'" ORLESK_BINARY "' --headless --script '" + (dir / "script").string() +
                         "'" + common)
                            .c_str()),
            0);
  std::ifstream stateFile(dir / "state");
  std::string state((std::istreambuf_iterator<char>(stateFile)), {});
  ASSERT_NE(state.find("rotationAngle 40 24 0\n"), std::string::npos) << state;

  ClientImage sheet;
  const Result read = readPng((dir / "sheet.png").string(), sheet);
  ASSERT_TRUE(read) << read.error;
  const SheetLayout l = sheetLayout(640, 380);
  ASSERT_EQ(sheet.width, l.width);
  ASSERT_EQ(sheet.height, l.height);
  EXPECT_EQ(l.factor, 3);
  for (int mode = 0; mode < kModeCount; ++mode) {
    const auto frame = readWords(dir / ("fb" + std::to_string(mode)));
    ASSERT_EQ(frame.size(), 640u * 480u);
    bool lit = false;
    EXPECT_EQ(mismatches(sheet, l.tileX(mode), l.tileY(mode), frame, 640, 640, 380, l.factor, &lit,
                         sheetModeIsThin(mode)),
              0)
        << "mode " << mode;
    // No tile looks broken: every mode shows the cube.
    EXPECT_TRUE(lit) << "mode " << mode;
  }
  const int side = kMapSize / l.mapFactor();
  const char* maps[] = {"lightmap", "envmap"};
  for (int i = 0; i < 2; ++i) {
    const int tile = kModeCount + i;
    EXPECT_EQ(mismatches(sheet, l.tileX(tile) + (l.tileWidth - side) / 2,
                         l.tileY(tile) + (l.tileHeight - side) / 2, readWords(dir / maps[i]),
                         kMapSize, kMapSize, kMapSize, l.mapFactor(), nullptr),
              0)
        << maps[i];
  }
  fs::remove_all(dir);
}

TEST(ShellSheet, RefusesWhatItCannotDo) {
  const std::string model = std::string(ORLESK_SOURCE_DIR) + "/samples/cube.3ds";
  auto code = [](const std::string& args) {
    const int status = std::system(("'" ORLESK_BINARY "' " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(code("--sheet /nonexistent-dir/sheet.png --screen 640x480 '" + model + "'"), 1);
  EXPECT_EQ(code("--sheet /tmp/never.png --screen 640x480 /nonexistent-model.3ds"), 1);
  EXPECT_EQ(code("--sheet /tmp/never.png"), 2);
  EXPECT_FALSE(fs::exists("/tmp/never.png"));
}

}  // namespace
}  // namespace orlesk::shell
