/*
 * Builds one picture out of many renders. runSheet starts the app on a headless platform, draws
 * each mode into the scene's frame buffer, shrinks that into a tile of the sheet, adds the two map
 * tiles and writes the PNG. sheetLayout fixes the geometry beforehand, and later steps place their
 * output by tile index. A mode's picture must be shrunk before the next mode renders, because they
 * share the frame buffer.
 */
#include "shell/sheet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "maps/textures.h"
#include "scene/render.h"
#include "shell/headless.h"
#include "shell/png_writer.h"

namespace orlesk::shell {

// Rounds up so that the scaled map fits the tile's shorter side. For a 512 map and a 256 x 192
// tile, (512 + 191) / 192 = 3, giving a 170 pixel square. The floor of 1 keeps a tile of size zero
// from dividing by zero.
int SheetLayout::mapFactor() const {
  const int side = std::max(1, std::min(tileWidth, tileHeight));
  return (kMapSize + side - 1) / side;
}

// A 1024 x 768 view gives factor (1024 + 255) / 256 = 4, tiles of 256 x 192 and a sheet 8 + 4 *
// (256 + 8) = 1064 wide. One pixel more in width makes the factor 5 and the tile 205 wide.
SheetLayout sheetLayout(int screenWidth, int viewHeight) {
  SheetLayout l;
  l.factor = std::max(1, (screenWidth + SheetLayout::kWidestTile - 1) / SheetLayout::kWidestTile);
  l.tileWidth = screenWidth / l.factor;
  l.tileHeight = viewHeight / l.factor;
  l.width = SheetLayout::kGap + SheetLayout::kColumns * (l.tileWidth + SheetLayout::kGap);
  l.height = SheetLayout::kGap +
             SheetLayout::kRows * (l.tileHeight + SheetLayout::kCaptionHeight + SheetLayout::kGap);
  return l;
}

// `pitch` counts pixels, not bytes. Output past the right or bottom edge of dst is clipped, but x
// and y must not be negative.
void boxScale(const uint32_t* source, int pitch, int w, int h, int factor, ClientImage& dst, int x,
              int y) {
  const int outW = w / factor, outH = h / factor;
  const uint32_t n = uint32_t(factor) * uint32_t(factor);
  for (int r = 0; r < outH && y + r < dst.height; ++r)
    for (int c = 0; c < outW && x + c < dst.width; ++c) {
      // The channels are summed apart so that no carry runs from one into the next. Adding n / 2
      // rounds to nearest: with n = 4, a sum of 2 gives 1 and a sum of 1 gives 0.
      uint32_t sum[3] = {0, 0, 0};
      for (int dy = 0; dy < factor; ++dy) {
        const uint32_t* row =
            source + std::size_t(r * factor + dy) * pitch + std::size_t(c) * factor;
        for (int dx = 0; dx < factor; ++dx)
          for (int b = 0; b < 3; ++b) sum[b] += row[dx] >> (8 * b) & 0xFF;
      }
      uint32_t pixel = 0;
      for (int b = 0; b < 3; ++b) pixel |= ((sum[b] + n / 2) / n) << (8 * b);
      dst.pixels[std::size_t(y + r) * dst.width + x + c] = pixel;
    }
}

// Brightness is the plain channel sum, so grey 0x606060 (288) beats pure red 0xFF0000 (255).
// Clipping and pitch work as in boxScale.
void brightestScale(const uint32_t* source, int pitch, int w, int h, int factor, ClientImage& dst,
                    int x, int y) {
  const int outW = w / factor, outH = h / factor;
  for (int r = 0; r < outH && y + r < dst.height; ++r)
    for (int c = 0; c < outW && x + c < dst.width; ++c) {
      uint32_t best = 0;
      int bestSum = -1;
      for (int dy = 0; dy < factor; ++dy) {
        const uint32_t* row =
            source + std::size_t(r * factor + dy) * pitch + std::size_t(c) * factor;
        for (int dx = 0; dx < factor; ++dx) {
          // With the fourth byte masked off, p >> 16 below is one channel alone.
          const uint32_t p = row[dx] & 0x00FFFFFF;
          const int sum = int(p & 0xFF) + int(p >> 8 & 0xFF) + int(p >> 16);
          if (sum > bestSum) {
            bestSum = sum;
            best = p;
          }
        }
      }
      dst.pixels[std::size_t(y + r) * dst.width + x + c] = best;
    }
}

// runSheet picks the scaler with this; both scalers share one signature, so the choice is made
// inside the call.
bool sheetModeIsThin(int mode) { return modeDrawsPointsOrLines(mode); }

namespace {

constexpr uint32_t kSheetBackground = 0x00FFFFFF;

// Takes a copy, so sorting leaves the caller's timings in order. The list must not be empty; 25
// values give the one at index 12, an even count the mean of the middle two.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The first line starts 4 pixels under the tile and the second 40 / 2 - 2 = 18 below it. An empty
// text is skipped without moving the other.
void caption(ClientImage& sheet, LabelRenderer& label, const SheetLayout& l, int tile,
             const std::string& first, const std::string& second) {
  const int x = l.tileX(tile), y = l.tileY(tile) + l.tileHeight + 4;
  const int lineStep = SheetLayout::kCaptionHeight / 2 - 2;
  for (const auto& [text, top] : {std::pair{&first, y}, std::pair{&second, y + lineStep}}) {
    if (text->empty()) continue;
    LabelRenderer::blit(sheet, label.render(*text), x, top, x, x + l.tileWidth);
  }
}

}  // namespace

// Returns the start-up's own code if it gives one, 1 if the PNG cannot be written, otherwise 0. A
// caption font that fails to open is reported, and the run goes on.
int runSheet(const SheetOptions& options) {
  HeadlessPlatform platform({});
  LabelRenderer label;
  if (const Result r = label.open(); !r)
    std::fprintf(stderr, "orlesk: no caption font: %s\n", r.error.c_str());
  App app(platform, label);
  if (auto code = app.startUp(options.start)) return *code;
  Scene& s = app.scene();
  for (int i = 0; i < kSheetZoomOuts; ++i) s.zoom *= Scene::zoomOutFactor;
  s.texCoordKind = kSheetTexCoordKind;
  // Comes after the kind is set, so that the coordinates are generated for the new mapping.
  generateTexCoords(s);

  const SheetLayout l = sheetLayout(s.screenWidth, s.viewHeight);
  ClientImage sheet;
  resizeClient(sheet, l.width, l.height);
  std::fill(sheet.pixels.begin(), sheet.pixels.end(), kSheetBackground);

  std::vector<double> ms(kSheetFrames);
  for (int mode = 0; mode < kModeCount; ++mode) {
    s.RenderMode = uint8_t(mode);
    s.rotationAngle = kSheetAngle;
    for (double& t : ms) {
      // Only renderFrame lies between the clock readings; scaling and captions stay out of the
      // timing.
      const auto t0 = std::chrono::steady_clock::now();
      renderFrame(s);
      t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    (sheetModeIsThin(mode) ? brightestScale : boxScale)(s.FrameBuffer.data(), s.screenWidth,
                                                        s.screenWidth, s.viewHeight, l.factor,
                                                        sheet, l.tileX(mode), l.tileY(mode));
    std::string name(modeName(mode));
    // A name of nothing but spaces becomes empty, as npos + 1 is 0, and caption then skips it.
    name.erase(name.find_last_not_of(' ') + 1);
    char timing[64];
    std::snprintf(timing, sizeof timing, "mode %d, median %.3f ms", mode, median(ms));
    caption(sheet, label, l, mode, name, timing);
  }

  const int mapSide = kMapSize / l.mapFactor();
  const struct {
    const uint32_t* map;
    const char* name;
  } maps[] = {{s.LightMap.data(), "Light map"}, {s.EnvMap.data(), "Environment map"}};
  // The layout reserves kMapTiles places after the modes; a map added to the list without raising
  // that count stops the build here.
  static_assert(sizeof(maps) / sizeof(maps[0]) == SheetLayout::kMapTiles);
  for (int i = 0; i < SheetLayout::kMapTiles; ++i) {
    const int tile = kModeCount + i;
    // Centres the square: a 170 pixel map in a 256 x 192 tile is moved 43 right and 11 down.
    boxScale(maps[i].map, kMapSize, kMapSize, kMapSize, l.mapFactor(), sheet,
             l.tileX(tile) + (l.tileWidth - mapSide) / 2,
             l.tileY(tile) + (l.tileHeight - mapSide) / 2);
    caption(sheet, label, l, tile, maps[i].name, "512 x 512");
  }

  if (const Result r = writePng(options.file, sheet); !r) {
    std::fprintf(stderr, "orlesk: cannot write '%s': %s\n", options.file.c_str(), r.error.c_str());
    return 1;
  }
  // The error_code overload does not throw when the path cannot be resolved; the picture is
  // already written by then, so the result is still 0.
  std::error_code pathError;
  std::printf("wrote %s\n", std::filesystem::absolute(options.file, pathError).c_str());
  return 0;
}

}  // namespace orlesk::shell
