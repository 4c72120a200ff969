// The window's client area as one image the platform copies to the screen.
// Every drawing the frame loop does into the window lands here first, so the
// real window and the headless runner show the same pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/store.h"

namespace orlesk::shell {

// Pixels are 0x00RRGGBB (bytes B, G, R, 0 in memory), row-major, top row first.
// The window class background: the scroll-bar grey.
inline constexpr uint32_t kClassBackground = 0x00C8C8C8;

// Source row and column of every destination row and column of the view
// copy. The screen size is fixed for the run, so these are built on the
// first copy and only rebuilt if a different scene size turns up.
struct StretchTables {
  uint16_t screenWidth = 0;
  uint16_t viewHeight = 0;
  std::vector<uint32_t> sourceRow;       // viewHeight + 30 entries
  std::vector<uint32_t> squeezedColumn;  // screenWidth - 400 entries

  void prepare(uint16_t width, uint16_t height);
};

struct ClientImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // What the label strip shows outside its texts: the class background after
  // an erase, black after Space painted it.
  uint32_t stripBackground = kClassBackground;
  StretchTables stretch;
  // The rows below the label strip hold the last frame's view as it was
  // copied, nothing drawn over them since: the next frame need only copy
  // the columns either frame drew. Whatever else draws there clears it.
  bool viewHeld = false;
};

// Where the profile panel's top-left pixel lies in the client area: the
// panel fills the bottom right corner, and on a short view reaches up into
// the label strip.
struct PanelOrigin {
  int x, y;
};
inline PanelOrigin panelOrigin(const Scene& scene) {
  return {int(scene.screenWidth) - kPanelSize,
          int(scene.viewHeight) + kLabelStripHeight - kPanelSize};
}

// Sized once at start-up: screenWidth x (viewHeight + 30). Contents are the
// class background afterwards.
void resizeClient(ClientImage& image, int width, int height);

// What the platform's erase on repaint does: the whole client area.
void eraseClient(ClientImage& image);

// Rows 0..29, every column.
void paintLabelStripBlack(ClientImage& image);

// The frame loop's view copy: FrameBuffer rows 0..viewHeight-1 stretched to
// (viewHeight + 30) rows at client (0, 30), squeezed into screenWidth - 400
// columns for the profile sources, clipped to the client area.
void copyView(ClientImage& image, const Scene& scene);

// Lets the next frame copy the view as copyView does, band by band from the
// threads that draw it (Scene::viewRows), into this image; called before
// each frame, so that the stretch tables fit this scene.
void takeViewRows(ClientImage& image, Scene& scene);

// After the frame: the view rows now hold it, copied by its bands or by
// copyView.
void viewCopied(ClientImage& image, const Scene& scene);

// PanelBuffer rows 0..399 one to one at panelOrigin.
void copyPanel(ClientImage& image, const Scene& scene);

}  // namespace orlesk::shell
