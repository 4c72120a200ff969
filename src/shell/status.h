// The status line: right-aligned in the label strip, it names what is shown
// (mesh source, counts, mapping, bump and texture kinds, trail, rotation) and,
// in the window, how long a frame takes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "scene/store.h"
#include "shell/client_image.h"
#include "shell/label.h"

namespace orlesk::shell {

// What the status line names beyond the scene: the files in use.
struct StatusNames {
  std::string modelFile;   // the file name of mesh source 0
  std::string rawTexture;  // while a loaded RAW texture is shown; else empty
};

std::string_view meshSourceName(MeshSource source);   // the file's when no name is known
std::string_view texCoordKindName(int texCoordKind);  // "x-y planar mapping", ...
std::string_view bumpKindName(int bumpKind);
std::string_view textureKindName(int textureKind);

// The window's two figures: the time a frame takes to draw and copy into the
// client image (as --bench measures it) and how many frames are shown a
// second, none while the window draws no frames.
struct StatusTiming {
  double renderMs = 0;
  std::optional<double> fps;
};

// The status text for the scene; no timing in headless runs. The compact
// form says the same in fewer pixels. Writes into `out`, reusing its storage.
void writeStatusText(std::string& out, const Scene& scene, const StatusNames& names,
                     std::optional<StatusTiming> timing, bool compact = false);
std::string statusText(const Scene& scene, const StatusNames& names,
                       std::optional<StatusTiming> timing, bool compact = false);

// Over the frames that ended in the last half second (at least the last
// one): the mean time between their ends, and their mean render time.
class FrameClock {
 public:
  void frameEnded(double seconds, double renderSeconds = 0);
  std::optional<double> smoothedMs() const;
  std::optional<double> renderMs() const;

 private:
  // Frames pause at least 2 ms, so half a second holds at most 250 of them.
  std::array<double, 512> ends_{};
  std::array<double, 512> renders_{};
  std::size_t count_ = 0;  // stored, up to ends_.size()
  std::size_t next_ = 0;   // where the next end goes
};

class StatusLine {
 public:
  static constexpr double kRefreshSeconds = 0.25;  // at most four updates a second
  static constexpr double kConfirmSeconds = 2.0;
  // Without a clock (headless) a confirmation lasts this many frames.
  static constexpr int kConfirmFrames = 120;
  static constexpr int kTop = 10;
  static constexpr int kGap = 20;     // after the mode label
  static constexpr int kMargin = 10;  // before the right edge

  // Once per frame, after the mode label whose box ends at labelRight. `now`
  // is a steady clock in seconds, none in headless runs: then the text carries
  // no timing and is refreshed every frame, so pictures repeat exactly.
  // renderSeconds is this frame's render time; `idle` says no frame follows
  // until something changes.
  void draw(ClientImage& image, LabelRenderer& label, const Scene& scene, const StatusNames& names,
            std::optional<double> now, int labelRight, double renderSeconds = 0, bool idle = false);

  // When a frame drawn now could show a different text: a refresh held back
  // by the rate limit, or a confirmation running out. None when no such
  // change is due.
  std::optional<double> changeDue() const;

  // Shows `text` in place of the status for two seconds from now.
  void confirm(std::string text, std::optional<double> now);

  const std::string& text() const { return shown_; }

 private:
  FrameClock clock_;
  std::optional<double> lastRefresh_;
  bool heldBack_ = false;
  std::string confirmation_;
  double confirmUntil_ = 0;
  int confirmFramesLeft_ = 0;
  std::string wanted_, compact_, shown_, measured_;
  int measuredRoom_ = 0;
  bool tooWide_ = false;
  LabelRenderer::Bitmap bitmap_;
  int shownLeft_ = 0, shownRight_ = 0;  // strip columns the drawn box covers
  int shownTop_ = kTop;
};

}  // namespace orlesk::shell
