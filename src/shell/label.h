// The mode label: text drawn black on an opaque white box, the way a window's
// default drawing context writes it.
#pragma once

#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scene/result.h"
#include "shell/client_image.h"

namespace orlesk::shell {

class LabelRenderer {
 public:
  LabelRenderer() = default;
  ~LabelRenderer();
  LabelRenderer(const LabelRenderer&) = delete;
  LabelRenderer& operator=(const LabelRenderer&) = delete;

  // Finds a sans font through fontconfig (falling back to DejaVu Sans) and
  // opens it at the size whose line height is closest to 16 pixels without
  // exceeding it. Needs no display.
  Result open();
  bool isOpen() const { return font_ != nullptr; }

  struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
  };

  // Draws text with its top-left corner at client (x, y), clipped to the
  // image. Trailing spaces show as white. Each distinct text is rendered once
  // and kept, so drawing a text already seen allocates nothing. Returns the
  // width of the text's box.
  int draw(ClientImage& image, std::string_view text, int x, int y);

  // For texts that change (the status line): rendered on demand, not kept.
  Bitmap render(const std::string& text) const;
  // The width render would give, without rendering; 0 without a font.
  int textWidth(const std::string& text) const;
  // Copies columns [clipLeft, clipRight) of the client area that the bitmap
  // at (x, y) covers, clipped to the image.
  static void blit(ClientImage& image, const Bitmap& bitmap, int x, int y, int clipLeft,
                   int clipRight);

  std::size_t cacheSize() const { return cache_.size(); }
  int lineHeight() const { return lineHeight_; }
  const std::string& fontPath() const { return fontPath_; }

 private:
  TTF_Font* font_ = nullptr;
  bool ttfStarted_ = false;
  int lineHeight_ = 0;
  std::string fontPath_;
  std::map<std::string, Bitmap, std::less<>> cache_;
};

}  // namespace orlesk::shell
