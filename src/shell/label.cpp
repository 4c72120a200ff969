/*
 * Finds a sans font, sizes it to a 16-pixel line and turns text into pixel boxes that are copied
 * into the client image. Nothing renders until open has succeeded: before that, draw and textWidth
 * give 0 and render an empty bitmap. Fixed texts go through draw, which keeps their bitmaps, while
 * changing texts go through render and then blit.
 */
#include "shell/label.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

namespace orlesk::shell {
namespace {

// A default drawing context's font is 16 pixels from ascender to descender.
constexpr int kWantedLineHeight = 16;
constexpr const char* kFallbackFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};

std::string matchSansFont() {
  std::string path;
  if (!FcInit()) return path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans"));
  if (!pattern) return path;
  // FcFontMatch expects a pattern that has been through both substitutions, so they come first.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match) {
    FcChar8* file = nullptr;
    // The string still belongs to the match, so it is copied into path before the pattern is
    // destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  // The path is all we keep; the font library itself never uses fontconfig.
  FcFini();
  return path;
}

}  // namespace

// The font must be closed while the font library is still running, so TTF_Quit comes last.
LabelRenderer::~LabelRenderer() {
  if (font_) TTF_CloseFont(font_);
  if (ttfStarted_) TTF_Quit();
}

// Once a font is open, further calls return at once. After a failure it can be called again, and
// ttfStarted_ keeps TTF_Init from being repeated.
Result LabelRenderer::open() {
  if (font_) return {};
  if (!ttfStarted_) {
    if (TTF_Init() != 0) {
      return failure(std::string("cannot start the font renderer: ") + TTF_GetError());
    }
    ttfStarted_ = true;
  }
  std::vector<std::string> candidates;
  if (std::string matched = matchSansFont(); !matched.empty()) candidates.push_back(matched);
  for (const char* path : kFallbackFonts) candidates.emplace_back(path);

  std::string failures;
  for (const std::string& path : candidates) {
    TTF_Font* font = TTF_OpenFont(path.c_str(), kWantedLineHeight);
    if (!font) {
      failures += "\n  " + path + ": " + TTF_GetError();
      continue;
    }
    // Largest size whose line height stays within the wanted height.
    int chosen = 0;
    // If sizes 12, 13 and 14 gave heights 15, 16 and 17, the loop would stop at 14 with 13 chosen.
    for (int size = 6; size <= 4 * kWantedLineHeight; ++size) {
      if (TTF_SetFontSize(font, size) != 0) break;
      if (TTF_FontHeight(font) > kWantedLineHeight) break;
      chosen = size;
    }
    // The loop may leave the font at the size that was too tall, so the chosen one is set again.
    // Zero means that even size 6 did not fit.
    if (chosen == 0 || TTF_SetFontSize(font, chosen) != 0) {
      failures += "\n  " + path + ": no size fits " + std::to_string(kWantedLineHeight) + " px";
      TTF_CloseFont(font);
      continue;
    }
    font_ = font;
    lineHeight_ = TTF_FontHeight(font);
    fontPath_ = path;
    return {};
  }
  return failure("no usable sans font for the mode label:" + failures);
}

LabelRenderer::Bitmap LabelRenderer::render(const std::string& text) const {
  Bitmap bitmap;
  if (!font_) return bitmap;
  const SDL_Color black{0, 0, 0, 255}, white{255, 255, 255, 255};
  SDL_Surface* shaded = TTF_RenderUTF8_Shaded(font_, text.c_str(), black, white);
  if (!shaded) return bitmap;  // empty text, or the font cannot draw it
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(shaded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(shaded);
  if (!rgb) return bitmap;
  if (SDL_LockSurface(rgb) == 0) {
    bitmap.width = rgb->w;
    bitmap.height = rgb->h;
    bitmap.pixels.resize(std::size_t(rgb->w) * rgb->h);
    for (int y = 0; y < rgb->h; ++y) {
      // Surface rows may be padded, so each is found by its pitch while the bitmap's rows are
      // packed.
      const auto* row = static_cast<const uint8_t*>(rgb->pixels) + std::size_t(y) * rgb->pitch;
      uint32_t* dst = bitmap.pixels.data() + std::size_t(y) * rgb->w;
      std::memcpy(dst, row, std::size_t(rgb->w) * 4);
      // Clears the unused top byte to keep the 0x00RRGGBB form.
      for (int x = 0; x < rgb->w; ++x) dst[x] &= 0x00FFFFFF;
    }
    SDL_UnlockSurface(rgb);
  }
  SDL_FreeSurface(rgb);
  return bitmap;
}

int LabelRenderer::textWidth(const std::string& text) const {
  int width = 0, height = 0;
  if (!font_ || text.empty() || TTF_SizeUTF8(font_, text.c_str(), &width, &height) != 0) return 0;
  return width;
}

void LabelRenderer::blit(ClientImage& image, const Bitmap& bitmap, int x, int y, int clipLeft,
                         int clipRight) {
  if (image.pixels.size() < std::size_t(image.width) * std::size_t(image.height)) return;
  // Columns here count within the bitmap: a box 10 wide at x = -3 with clipLeft 0 starts at column
  // 3, which lands on client column 0.
  const int firstColumn = std::max({0, -x, clipLeft - x});
  const int endColumn = std::min({bitmap.width, image.width - x, clipRight - x});
  const int firstRow = std::max(0, -y);
  const int endRow = std::min(bitmap.height, image.height - y);
  if (firstColumn >= endColumn) return;
  // A box 16 high at y = 14 ends with the strip's last row, 29, and leaves the held view alone; at
  // y = 15 it reaches row 30 and the next frame can't rely on it.
  if (y + endRow > kLabelStripHeight) image.viewHeld = false;
  for (int r = firstRow; r < endRow; ++r) {
    const uint32_t* src = bitmap.pixels.data() + std::size_t(r) * bitmap.width;
    uint32_t* dst = image.pixels.data() + std::size_t(y + r) * image.width + x;
    std::copy(src + firstColumn, src + endColumn, dst + firstColumn);
  }
}

int LabelRenderer::draw(ClientImage& image, std::string_view text, int x, int y) {
  // Returning before the lookup keeps empty bitmaps from being cached while no font is open.
  if (!font_) return 0;
  auto it = cache_.find(text);
  // A text that renders to nothing is kept too, and no entry is dropped here, so constantly
  // changing texts would grow the map.
  if (it == cache_.end()) {
    std::string key(text);
    Bitmap bitmap = render(key);
    it = cache_.emplace(std::move(key), std::move(bitmap)).first;
  }
  blit(image, it->second, x, y, 0, image.width);
  return it->second.width;
}

}  // namespace orlesk::shell
