#include "scene/texture_scroll.h"

#include <cstdlib>
#include <cstring>

namespace orlesk {

void scrollTexture(Scene& scene, int dx, int dy) {
  uint32_t* t = scene.Texture.data();
  constexpr int n = kMapSize;
  const int d = std::abs(dy);
  // memmove reads every source texel before it is overwritten, in either direction.
  if (d > 0 && d < n) {
    if (dy > 0)
      std::memmove(t, t + d * n, std::size_t(n - d) * n * 4);  // rows move up
    else
      std::memmove(t + d * n, t, std::size_t(n - d) * n * 4);  // rows move down
  }
  const int e = std::abs(dx);
  if (e > 0 && e < n) {
    for (int row = 0; row < n; ++row) {
      uint32_t* r = t + row * n;
      if (dx > 0)
        std::memmove(r, r + e, std::size_t(n - e) * 4);  // columns move left
      else
        std::memmove(r + e, r, std::size_t(n - e) * 4);  // columns move right
    }
  }
}

}  // namespace orlesk
