// Model files written by the import tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orlesk::import_test {

// A binary PLY of a w x h grid of squares, two triangles each, plus `extra`
// single triangles off to the side: (w + 1)(h + 1) + 3 * extra vertices and
// 2wh + extra faces. The grid is a gentle hill, so simplifying it has a
// shape to keep.
inline void writeGridPly(const std::filesystem::path& path, uint32_t w, uint32_t h,
                         uint32_t extra = 0) {
  const uint32_t vertices = (w + 1) * (h + 1) + 3 * extra, faces = 2 * w * h + extra;
  std::string header =
      "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(vertices) +
      "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
      std::to_string(faces) + "\nproperty list uchar int vertex_indices\nend_header\n";
  std::vector<char> body;
  auto put = [&](const void* p, std::size_t n) {
    body.insert(body.end(), static_cast<const char*>(p), static_cast<const char*>(p) + n);
  };
  for (uint32_t y = 0; y <= h; ++y)
    for (uint32_t x = 0; x <= w; ++x) {
      const float fx = float(x) / float(w), fy = float(y) / float(h);
      const float p[3] = {fx, fy, 0.2f * (fx * (1 - fx) + fy * (1 - fy))};
      put(p, 12);
    }
  for (uint32_t e = 0; e < extra; ++e) {
    const float p[9] = {2.0f + float(e), 0, 0, 2.5f + float(e), 0, 0, 2.0f + float(e), 0.5f, 0};
    put(p, 36);
  }
  auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
    const uint8_t n = 3;
    const int32_t i[3] = {int32_t(a), int32_t(b), int32_t(c)};
    put(&n, 1);
    put(i, 12);
  };
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
      tri(a, b, d);
      tri(a, d, c);
    }
  const uint32_t first = (w + 1) * (h + 1);
  for (uint32_t e = 0; e < extra; ++e) tri(first + 3 * e, first + 3 * e + 1, first + 3 * e + 2);
  std::ofstream out(path, std::ios::binary);
  out << header;
  out.write(body.data(), std::streamsize(body.size()));
}

}  // namespace orlesk::import_test
