// orlesk --sheet: one picture of every drawing mode at one angle, with the
// light and environment maps, for comparing the modes at a glance.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "scene/render.h"
#include "shell/app.h"
#include "shell/client_image.h"

namespace orlesk::shell {

struct SheetOptions {
  StartOptions start;
  std::string file;  // the PNG to write
};

// The angle every mode is drawn at: a turn about two axes shows three faces
// of a box. The headless runner reaches it with "frames 39", "key F12",
// "frames 23", "key F11".
inline constexpr std::array<uint32_t, 3> kSheetAngle{40, 24, 0};
inline constexpr int kSheetFrames = 25;  // frames timed per mode
// Zoomed out as three F4 presses do, so that a fitted model shows whole.
inline constexpr int kSheetZoomOuts = 3;

// Four tiles a row: one per mode in mode order, then the light map and the
// environment map, as many rows as they fill. Each tile pixel is the box
// average of a factor x factor block of the source: every channel
// (sum + n / 2) / n over the n = factor^2 pixels, columns and rows that do
// not fill a block dropped (for the point and line modes, the block's
// brightest pixel instead).
struct SheetLayout {
  static constexpr int kMapTiles = 2;
  static constexpr int kTiles = kModeCount + kMapTiles;
  static constexpr int kColumns = 4, kRows = (kTiles + kColumns - 1) / kColumns;
  static constexpr int kGap = 8;
  static constexpr int kCaptionHeight = 40;  // two lines of the label font
  static constexpr int kWidestTile = 256;

  int factor = 1;  // for the view: the smallest that keeps a tile within kWidestTile
  int tileWidth = 0, tileHeight = 0;
  int width = 0, height = 0;

  int tileX(int i) const { return kGap + (i % kColumns) * (tileWidth + kGap); }
  int tileY(int i) const { return kGap + (i / kColumns) * (tileHeight + kCaptionHeight + kGap); }
  // The map tiles: the map scaled by this factor, centred in the tile.
  int mapFactor() const;
};

SheetLayout sheetLayout(int screenWidth, int viewHeight);

// Box-averages the top-left (w / factor) x (h / factor) blocks of a source of
// 32-bit pixels (the fourth byte ignored) into dst at (x, y).
void boxScale(const uint32_t* source, int pitch, int w, int h, int factor, ClientImage& dst, int x,
              int y);
// The same blocks, each shown as its brightest pixel (the greatest sum of
// the three channels, the first in row order on a tie): one-pixel points and
// lines stay visible where a mean would fade them into the background.
void brightestScale(const uint32_t* source, int pitch, int w, int h, int factor, ClientImage& dst,
                    int x, int y);
// The modes that draw points or lines, scaled by brightestScale.
bool sheetModeIsThin(int mode);
// The sheet's texture-coordinate mapping: the spherical one, under which
// every textured face of a fitted model draws.
inline constexpr uint8_t kSheetTexCoordKind = 3;

int runSheet(const SheetOptions& options);

}  // namespace orlesk::shell
