/*
 * Turns the scene's state into one line of text and keeps it in the label strip, rendering a new
 * bitmap only when the wording changes. With a clock, a draw first records the frame's end in a
 * ring of times, from which the two timing figures are averaged. It then picks a confirmation, the
 * full text or the compact one, unless a refresh is held back, in which case the last bitmap is
 * placed again. The box remembered from one draw tells the next which columns to give back to the
 * background.
 */
#include "shell/status.h"

#include <algorithm>
#include <cstdio>

namespace orlesk::shell {
namespace {

// Indexed by the value of MeshSource, so the order here must follow that enum.
constexpr std::string_view kSourceNames[kMeshSourceCount] = {
    "model file", "built-in object", "tetrahedron", "revolved", "tube", "tube and revolved"};
constexpr std::string_view kTexCoordNames[] = {"x-y planar mapping", "y-z planar mapping",
                                               "z-y planar mapping", "spherical mapping"};
// Each short table must keep the order of its long one, since the same kind indexes both.
constexpr std::string_view kTexCoordShort[] = {"x-y map", "y-z map", "z-y map", "spherical map"};
constexpr std::string_view kBumpNames[] = {"noise bumps", "bumps from the texture"};
constexpr std::string_view kBumpShort[] = {"noise bumps", "texture bumps"};
constexpr std::string_view kTextureNames[] = {"stripes texture", "xor texture", "white texture"};
constexpr std::string_view kTextureShort[] = {"stripes", "xor", "white"};

// The sign is tested before the cast, as -1 turned into size_t would be a huge index. A kind
// outside the table reads "unknown".
template <std::size_t N>
std::string_view pick(const std::string_view (&names)[N], int i) {
  return i >= 0 && std::size_t(i) < N ? names[i] : std::string_view("unknown");
}

// U+00B7, the middle dot, between the parts.
constexpr std::string_view kSeparator = "  \xC2\xB7  ";
constexpr std::string_view kCompactSeparator = " \xC2\xB7 ";

// Only 1 takes the singular: "1 face", but "0 faces". The longest count has ten digits, so the
// buffer has room to spare.
void appendCount(std::string& out, unsigned n, const char* one, const char* many) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%u %s", n, n == 1 ? one : many);
  out += buffer;
}

}  // namespace

std::string_view meshSourceName(MeshSource source) { return pick(kSourceNames, int(source)); }
std::string_view texCoordKindName(int kind) { return pick(kTexCoordNames, kind); }
std::string_view bumpKindName(int kind) { return pick(kBumpNames, kind); }
std::string_view textureKindName(int kind) { return pick(kTextureNames, kind); }

// A full text reads "4.2 ms · 60 fps  ·  cube.3ds  ·  8 vertices, 12 faces  ·  x-y planar mapping
// ·  noise bumps  ·  stripes texture". The order matters for narrow windows: draw cuts parts from
// the end, so the timing goes last.
void writeStatusText(std::string& out, const Scene& s, const StatusNames& names,
                     std::optional<StatusTiming> timing, bool compact) {
  const std::string_view separator = compact ? kCompactSeparator : kSeparator;
  out.clear();
  if (timing) {
    char buffer[64];
    if (timing->fps)
      std::snprintf(buffer, sizeof buffer, "%.1f ms \xC2\xB7 %.0f fps", timing->renderMs,
                    *timing->fps);
    else
      std::snprintf(buffer, sizeof buffer, "%.1f ms \xC2\xB7 idle", timing->renderMs);
    out += buffer;
    out += separator;
  }
  if (s.MeshSource == MeshSource::File && !names.modelFile.empty())
    out += names.modelFile;
  else
    out += meshSourceName(s.MeshSource);
  out += separator;
  appendCount(out, s.vertexCount, "vertex", "vertices");
  out += ", ";
  appendCount(out, s.faceCount, "face", "faces");
  out += separator;
  out += (compact ? pick(kTexCoordShort, s.texCoordKind) : texCoordKindName(s.texCoordKind));
  out += separator;
  out += (compact ? pick(kBumpShort, s.bumpKind) : bumpKindName(s.bumpKind));
  out += separator;
  // A loaded texture's name takes precedence over textureKind, which is then not shown at all.
  if (!names.rawTexture.empty()) {
    out += names.rawTexture;
    if (!compact) out += " texture";
  } else {
    out += (compact ? pick(kTextureShort, s.textureKind) : textureKindName(s.textureKind));
  }
  if (s.trailMode) {
    out += separator;
    out += "trail";
  }
  if (s.autoRotateStep == 0) {
    out += separator;
    out += "stopped";
  }
}

std::string statusText(const Scene& scene, const StatusNames& names,
                       std::optional<StatusTiming> timing, bool compact) {
  std::string text;
  writeStatusText(text, scene, names, timing, compact);
  return text;
}

// Once the ring is full the oldest frame is overwritten; count_ stops at the ring's size while
// next_ keeps going round.
void FrameClock::frameEnded(double seconds, double renderSeconds) {
  ends_[next_] = seconds;
  renders_[next_] = renderSeconds;
  next_ = (next_ + 1) % ends_.size();
  count_ = std::min(count_ + 1, ends_.size());
}

// Walks back from the newest end while the next older one is within 0.5 s. Ends at 0, 0.2, 0.4 and
// 0.6 give two intervals, 0.4 s / 2 = 200 ms. Starting at one interval keeps a figure even when
// the last frame took longer than that. Adding n before subtracting keeps the unsigned index from
// wrapping below zero.
std::optional<double> FrameClock::smoothedMs() const {
  if (count_ < 2) return std::nullopt;
  const std::size_t n = ends_.size();
  const std::size_t newest = (next_ + n - 1) % n;
  const double last = ends_[newest];
  std::size_t intervals = 1;
  while (intervals + 1 < count_ && last - ends_[(newest + n - intervals - 1) % n] <= 0.5)
    ++intervals;
  const double first = ends_[(newest + n - intervals) % n];
  return (last - first) * 1000.0 / double(intervals);
}

std::optional<double> FrameClock::renderMs() const {
  if (count_ == 0) return std::nullopt;
  const std::size_t n = ends_.size();
  const std::size_t newest = (next_ + n - 1) % n;
  double sum = 0;
  std::size_t frames = 0;
  // The newest frame is compared with itself first, so at least one is counted and the division
  // below has no zero.
  while (frames < count_ && ends_[newest] - ends_[(newest + n - frames) % n] <= 0.5)
    sum += renders_[(newest + n - frames++) % n];
  return sum * 1000.0 / double(frames);
}

std::optional<double> StatusLine::changeDue() const {
  std::optional<double> due;
  if (heldBack_ && lastRefresh_) due = *lastRefresh_ + kRefreshSeconds;
  if (!confirmation_.empty() && confirmUntil_ > 0 && (!due || confirmUntil_ < *due))
    due = confirmUntil_;
  return due;
}

// Forgetting the last refresh lets the next draw show the text at once instead of waiting out the
// rate limit.
void StatusLine::confirm(std::string text, std::optional<double> now) {
  confirmation_ = std::move(text);
  if (now)
    confirmUntil_ = *now + kConfirmSeconds;
  else
    confirmFramesLeft_ = kConfirmFrames;
  lastRefresh_.reset();
}

void StatusLine::draw(ClientImage& image, LabelRenderer& label, const Scene& scene,
                      const StatusNames& names, std::optional<double> now, int labelRight,
                      double renderSeconds, bool idle) {
  if (!label.isOpen() || image.pixels.size() < std::size_t(image.width) * std::size_t(image.height))
    return;
  if (now) clock_.frameEnded(*now, renderSeconds);

  // The strip's columns the status may use: right of the mode label, and
  // left of the profile panel where the panel reaches up into the text rows.
  int left = labelRight + kGap;
  int right = image.width - kMargin;
  int top = kTop;
  const PanelOrigin panel = panelOrigin(scene);
  if (isProfileSource(scene.MeshSource) && panel.y < kTop + label.lineHeight()) {
    right = std::min(right, panel.x);
    // The window gives it a row of its own below the mode label, left of
    // the panel, rather than the little room beside the label.
    if (now) {
      top = kLabelStripHeight + 2;
      left = kMargin;
      right -= kMargin;
    }
  }

  bool confirming = false;
  if (!confirmation_.empty()) {
    // The count is tested before it drops, so 120 gives exactly 120 frames; the draw after them
    // ends the confirmation.
    confirming = now ? *now < confirmUntil_ : confirmFramesLeft_-- > 0;
    if (!confirming) {
      confirmation_.clear();
      // Brings the status back in this same draw, not up to a quarter second later.
      lastRefresh_.reset();
    }
  }
  heldBack_ = now && lastRefresh_ && *now - *lastRefresh_ < kRefreshSeconds;
  if (!heldBack_) {
    lastRefresh_ = now;
    const std::string* chosen = &confirmation_;
    if (!confirming) {
      std::optional<StatusTiming> timing;
      if (now) {
        const std::optional<double> interval = clock_.smoothedMs();
        timing = StatusTiming{clock_.renderMs().value_or(0), std::nullopt};
        // Two ends at the same time would divide by zero, so they give no rate. An interval of 20
        // ms gives 50 fps.
        if (!idle && interval && *interval > 0) timing->fps = 1000.0 / *interval;
      }
      writeStatusText(wanted_, scene, names, timing);
      // Measured only when the text or the room changes: headless runs
      // refresh every frame.
      if (wanted_ != measured_ || right - left != measuredRoom_) {
        measured_ = wanted_;
        measuredRoom_ = right - left;
        tooWide_ = label.textWidth(wanted_) > measuredRoom_;
      }
      chosen = &wanted_;
      if (tooWide_) {
        writeStatusText(compact_, scene, names, timing, true);
        // Still too wide: in the window whole parts go from the end, never a
        // cut word. (Headless pictures keep the text they always had.)
        while (now && label.textWidth(compact_) > measuredRoom_) {
          const std::size_t cut = compact_.rfind(kCompactSeparator);
          if (cut == std::string::npos) {
            compact_.clear();
            break;
          }
          compact_.resize(cut);
        }
        chosen = &compact_;
      }
    }
    // shown_ and bitmap_ change together, so an equal text means the bitmap can be used again.
    if (*chosen != shown_) {
      shown_ = *chosen;
      bitmap_ = label.render(shown_);
    }
  }

  // Right-aligned, but never starting before left: with left 100 and right 630, a width of 200
  // starts at 430, while one of 600 starts at 100 and is clipped at 630.
  const int x = std::max(left, right - bitmap_.width);
  const int end = std::max(x, std::min(x + bitmap_.width, right));
  // Where a longer text stood before, the strip shows its background again.
  // (Below the strip the view copy has just drawn every row afresh.)
  const int bottom = std::min(image.height, kTop + label.lineHeight());
  auto restore = [&](int from, int to, int clipLeft, int clipRight) {
    from = std::max(from, clipLeft);
    to = std::min({to, clipRight, image.width});
    if (bottom > kLabelStripHeight && from < to) image.viewHeld = false;
    for (int y = kTop; y < bottom && from < to; ++y)
      std::fill_n(image.pixels.begin() + std::ptrdiff_t(y) * image.width + from, to - from,
                  image.stripBackground);
  };
  // The text has moved to its lower row, so the whole old box is cleared across the full width, as
  // left and right now describe another row.
  if (shownTop_ == kTop && top != kTop) {
    restore(shownLeft_, shownRight_, 0, image.width);
  } else if (top == kTop) {
    // Only the old columns outside the new box are filled: a box of 400 to 630 followed by one of
    // 450 to 630 restores 400 to 450.
    restore(shownLeft_, std::min(shownRight_, x), left, right);
    restore(std::max(shownLeft_, end), shownRight_, left, right);
  }
  LabelRenderer::blit(image, bitmap_, x, top, left, right);
  // An empty box is stored for the lower row, so a return to the top row restores nothing.
  shownLeft_ = top == kTop ? x : 0;
  shownRight_ = top == kTop ? end : 0;
  shownTop_ = top;
}

}  // namespace orlesk::shell
