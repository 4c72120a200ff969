// Makes the desktop icon from the program's own rendering of a sphere:
//   make_icon sphere FILE.asc
//       writes a UV sphere with the project's ASC writer;
//   make_icon png FRAMEBUFFER WIDTH SIZE OUT.png
//       crops the square around the drawn pixels of a framebuffer dump
//       (`dump framebuffer` of the headless runner, WIDTH cells a row) and
//       area-averages it to SIZE x SIZE RGBA; alpha is the share of drawn
//       (non-black) source pixels, so the edge is smooth on any background.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "modelio/modelio.h"

namespace {

// Builds a unit sphere directly in the scene arrays: north pole at index 0, then 23 rings of 48
// vertices from top to bottom, then the south pole at 1105. Faces refer to that layout by index,
// so the vertex order and the formula in at() must change together. Returns a process exit code.
int writeSphere(const std::string& path) {
  constexpr int kRings = 24, kSegments = 48;  // 1106 vertices, 2208 faces
  constexpr float kPi = 3.14159265f;
  auto scene = orlesk::makeScene(640, 480);
  orlesk::Scene& s = *scene;
  int v = 0, f = 0;
  s.TransformedVertices[v++] = {0.0f, 1.0f, 0.0f};
  for (int r = 1; r < kRings; ++r) {
    const float polar = kPi * float(r) / kRings;
    for (int k = 0; k < kSegments; ++k) {
      const float azimuth = 2.0f * kPi * float(k) / kSegments;
      s.TransformedVertices[v++] = {std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                    std::sin(polar) * std::sin(azimuth)};
    }
  }
  const int south = v;
  s.TransformedVertices[v++] = {0.0f, -1.0f, 0.0f};
  // Rings count from 1 because the poles are not rings. The modulo closes the seam: at(1, 48)
  // gives 1, the same vertex as at(1, 0), so no duplicate column is stored.
  auto at = [](int ring, int k) { return uint16_t(1 + (ring - 1) * kSegments + k % kSegments); };
  // The pole fans and the bands below are wound alike: the cross product of a face's first two
  // edges points out of the sphere.
  for (int k = 0; k < kSegments; ++k) {
    s.Faces[f++] = {0, at(1, k + 1), at(1, k)};
    s.Faces[f++] = {uint16_t(south), at(kRings - 1, k), at(kRings - 1, k + 1)};
  }
  for (int r = 1; r + 1 < kRings; ++r) {
    for (int k = 0; k < kSegments; ++k) {
      s.Faces[f++] = {at(r, k), at(r, k + 1), at(r + 1, k + 1)};
      s.Faces[f++] = {at(r, k), at(r + 1, k + 1), at(r + 1, k)};
    }
  }
  s.vertexCount = uint16_t(v);
  s.faceCount = uint16_t(f);
  const orlesk::Result written = orlesk::writeAscModel(s, path);
  if (!written.ok) {
    std::fprintf(stderr, "make_icon: %s\n", written.error.c_str());
    return 1;
  }
  return 0;
}

// Finds the bounding box of the non-black pixels, widens it to a square, then averages the source
// block behind each output pixel. Returns 0, or 1 after printing the reason.
int writeIcon(const std::string& dumpPath, int width, int size, const std::string& out) {
  std::vector<uint8_t> bytes;
  const orlesk::Result read = orlesk::readWholeFile(dumpPath, bytes, std::size_t(1) << 30);
  // The width test comes before the modulo, so a zero width never divides. An empty file passes
  // here with height 0 and ends at the nothing-drawn check.
  if (!read.ok || width <= 0 || size <= 0 || bytes.size() % (4 * std::size_t(width)) != 0) {
    std::fprintf(stderr, "make_icon: cannot use %s as a framebuffer %d wide\n", dumpPath.c_str(),
                 width);
    return 1;
  }
  const int height = int(bytes.size() / (4 * std::size_t(width)));
  // The fourth byte of a cell is ignored, so it cannot make a black pixel count as drawn.
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &bytes[4 * (std::size_t(y) * width + x)];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  };
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (pixel(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) {
    std::fprintf(stderr, "make_icon: nothing was drawn in %s\n", dumpPath.c_str());
    return 1;
  }
  // A square around the drawing with a margin of 1/32 of its side.
  const int side0 = std::max(right - left, bottom - top) + 1;
  // A drawing 320 pixels across gives 340, 10 extra on either side; below 16 pixels the division
  // adds nothing.
  const int side = side0 + side0 / 16;
  const int x0 = (left + right + 1 - side) / 2, y0 = (top + bottom + 1 - side) / 2;

  std::vector<uint8_t> rgba(std::size_t(size) * size * 4);
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      // Each block ends where the next begins, so no source column is skipped. With side 340 and
      // size 256, output column 0 covers one source column and column 3 covers two.
      const int sx0 = x0 + ox * side / size, sx1 = x0 + (ox + 1) * side / size;
      const int sy0 = y0 + oy * side / size, sy1 = y0 + (oy + 1) * side / size;
      uint64_t sum[3] = {0, 0, 0}, drawn = 0, all = 0;
      // When the square is smaller than the icon, a block can be empty; taking at least one pixel
      // repeats the source and keeps the divisor all above zero.
      for (int y = sy0; y < std::max(sy1, sy0 + 1); ++y) {
        for (int x = sx0; x < std::max(sx1, sx0 + 1); ++x) {
          ++all;
          // The square may reach past the framebuffer. Those pixels are already counted in all, so
          // they act as transparent background.
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          const uint32_t c = pixel(x, y);
          if (!c) continue;
          ++drawn;
          sum[0] += (c >> 16) & 0xFF, sum[1] += (c >> 8) & 0xFF, sum[2] += c & 0xFF;
        }
      }
      uint8_t* o = &rgba[4 * (std::size_t(oy) * size + ox)];
      // Colour is averaged over drawn pixels only, as PNG's unpremultiplied alpha expects;
      // including the black ones would darken the edge.
      for (int i = 0; i < 3; ++i) o[i] = drawn ? uint8_t((sum[i] + drawn / 2) / drawn) : 0;
      // With 3 of 4 pixels drawn this is (765 + 2) / 4 = 191.
      o[3] = uint8_t((255 * drawn + all / 2) / all);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(size);
  image.height = uint32_t(size);
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 tells libpng the rows are tightly packed, which matches rgba.
  if (!png_image_write_to_file(&image, out.c_str(), 0, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "make_icon: cannot write %s: %s\n", out.c_str(), image.message);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "sphere" && argc == 3) return writeSphere(argv[2]);
  // atoi turns non-numeric text into 0, which writeIcon rejects.
  if (what == "png" && argc == 6)
    return writeIcon(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
  std::fprintf(stderr,
               "usage: make_icon sphere FILE.asc\n"
               "       make_icon png FRAMEBUFFER WIDTH SIZE OUT.png\n");
  return 2;
}
