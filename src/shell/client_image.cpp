#include "shell/client_image.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "scene/store.h"
#include "scene/workers.h"

namespace orlesk::shell {
namespace {

// The fourth byte of a frame or panel pixel is never shown.
constexpr uint32_t kShownBits = 0x00FFFFFF;

// The client image is only read again by the window system, so its cells
// are written past the cache; that saves reading them in first. Only whole
// 64-byte lines: a line streamed in part goes out to memory on its own,
// which costs more than fetching it.
void copyRowShown(uint32_t* dst, const uint32_t* src, int columns) {
  int c = 0;
  for (; c < columns && (reinterpret_cast<std::uintptr_t>(dst + c) & 63) != 0; ++c)
    dst[c] = src[c] & kShownBits;
  const __m128i shown = _mm_set1_epi32(int32_t(kShownBits));
  for (; c + 16 <= columns; c += 16)
    for (int k = c; k < c + 16; k += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k), _mm_and_si128(v, shown));
    }
  for (; c < columns; ++c) dst[c] = src[c] & kShownBits;
}

bool consistent(const ClientImage& image) {
  return image.pixels.size() >= std::size_t(image.width) * std::size_t(image.height);
}

}  // namespace

void StretchTables::prepare(uint16_t width, uint16_t height) {
  if (width == screenWidth && height == viewHeight && !sourceRow.empty()) return;
  screenWidth = width;
  viewHeight = height;
  const uint64_t destRows = uint64_t(height) + kLabelStripHeight;
  sourceRow.resize(destRows);
  for (uint64_t r = 0; r < destRows; ++r) sourceRow[r] = uint32_t(r * height / destRows);
  const uint64_t destColumns = width > kPanelSize ? uint64_t(width) - kPanelSize : 0;
  squeezedColumn.resize(destColumns);
  for (uint64_t c = 0; c < destColumns; ++c) squeezedColumn[c] = uint32_t(c * width / destColumns);
}

void resizeClient(ClientImage& image, int width, int height) {
  image.width = std::max(width, 0);
  image.height = std::max(height, 0);
  const std::size_t cells = std::size_t(image.width) * image.height;
  // A new buffer of several megabytes is filled on large pages where the
  // system allows: a few faults in place of one for every 4 KB.
  if (cells > image.pixels.capacity()) {
    std::vector<uint32_t>().swap(image.pixels);
    image.pixels.reserve(cells);
    adviseLargePages(image.pixels.data(), cells * sizeof(uint32_t));
  }
  image.pixels.assign(cells, kClassBackground);
  image.stripBackground = kClassBackground;
  image.viewHeld = false;
}

void eraseClient(ClientImage& image) {
  std::fill(image.pixels.begin(), image.pixels.end(), kClassBackground);
  image.stripBackground = kClassBackground;
  image.viewHeld = false;
}

void paintLabelStripBlack(ClientImage& image) {
  const int rows = std::min(image.height, kLabelStripHeight);
  std::fill_n(image.pixels.begin(), std::size_t(rows) * image.width, 0u);
  image.stripBackground = 0;
}

void copyView(ClientImage& image, const Scene& scene) {
  const int width = scene.screenWidth;
  const int viewHeight = scene.viewHeight;
  if (!consistent(image) || scene.FrameBuffer.size() < std::size_t(width) * viewHeight) return;
  StretchTables& tables = image.stretch;
  tables.prepare(scene.screenWidth, scene.viewHeight);

  const bool squeezed = isProfileSource(scene.MeshSource);
  const int destWidth = squeezed ? panelOrigin(scene).x : width;  // the panel takes the rest
  const int columns = std::min(destWidth, image.width);
  const int rows = std::min(viewHeight + kLabelStripHeight, image.height - kLabelStripHeight);
  if (columns <= 0 || rows <= 0) return;

  const uint32_t* frame = scene.FrameBuffer.data();
  const uint32_t* columnOf = tables.squeezedColumn.data();
  const auto copyRows = [&](int first, int end) {
    for (int r = first; r < end; ++r) {
      const uint32_t* src = frame + std::size_t(tables.sourceRow[r]) * width;
      uint32_t* dst = image.pixels.data() + std::size_t(kLabelStripHeight + r) * image.width;
      if (squeezed) {
        for (int c = 0; c < columns; ++c) dst[c] = src[columnOf[c]] & kShownBits;
      } else {
        copyRowShown(dst, src, columns);
      }
    }
    _mm_sfence();  // the streaming stores are seen before the copy counts as done
  };
  // Rows are independent: the frame renderer's threads share them out.
  const int parts = scene.workers != nullptr ? std::min(scene.workers->threads(), rows / 16) : 1;
  if (parts <= 1) {
    copyRows(0, rows);
    return;
  }
  const int perPart = (rows + parts - 1) / parts;
  auto part = [&](int p) { copyRows(p * perPart, std::min(rows, (p + 1) * perPart)); };
  scene.workers->run(parts, part);
}

namespace {

// The client rows whose source rows lie in top to bottom - 1, as copyView
// makes them.
void copyViewRows(void* context, const Scene& scene, const uint32_t* frame, int top, int bottom,
                  int left, int right) {
  ClientImage& image = *static_cast<ClientImage*>(context);
  const StretchTables& tables = image.stretch;
  const int width = scene.screenWidth;
  left = std::max(left, 0);
  const int columns = std::min({width, image.width, right}) - left;
  const int rows =
      std::min(int(scene.viewHeight) + kLabelStripHeight, image.height - kLabelStripHeight);
  if (!consistent(image) || columns <= 0 || rows <= 0 || top >= bottom) return;
  const uint32_t* sourceRow = tables.sourceRow.data();
  // The source rows rise with the client rows.
  const int first = int(std::lower_bound(sourceRow, sourceRow + rows, uint32_t(top)) - sourceRow);
  const int end = int(std::lower_bound(sourceRow, sourceRow + rows, uint32_t(bottom)) - sourceRow);
  for (int r = first; r < end; ++r) {
    copyRowShown(image.pixels.data() + std::size_t(kLabelStripHeight + r) * image.width + left,
                 frame + std::size_t(sourceRow[r]) * width + left, columns);
  }
  _mm_sfence();  // the streaming stores are seen before the band counts as done
}

}  // namespace

void takeViewRows(ClientImage& image, Scene& scene) {
  // Built before any band copies, so the threads only read the tables.
  image.stretch.prepare(scene.screenWidth, scene.viewHeight);
  scene.viewRows = {copyViewRows, &image, image.viewHeld};
}

void viewCopied(ClientImage& image, const Scene& scene) {
  // The squeezed copy of the profile sources is not what the bands copy.
  image.viewHeld = !isProfileSource(scene.MeshSource);
}

void copyPanel(ClientImage& image, const Scene& scene) {
  if (!consistent(image)) return;
  image.viewHeld = false;  // the panel lies over the view's rows
  const auto [left, top] = panelOrigin(scene);
  const int firstColumn = std::max(0, -left);
  const int endColumn = std::min(kPanelSize, image.width - left);
  const int firstRow = std::max(0, -top);
  const int endRow = std::min(kPanelSize, image.height - top);
  for (int pr = firstRow; pr < endRow; ++pr) {
    const uint32_t* src = scene.PanelBuffer.data() + std::size_t(pr) * kPanelSize;
    uint32_t* dst = image.pixels.data() + std::size_t(top + pr) * image.width + left;
    for (int pc = firstColumn; pc < endColumn; ++pc) dst[pc] = src[pc] & kShownBits;
  }
}

}  // namespace orlesk::shell
