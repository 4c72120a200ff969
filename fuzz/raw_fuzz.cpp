// Random RAW textures, short and whole, through the loader and what is built
// from the texture: the bump map from its brightness, the scroll and a
// textured frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "maps/textures.h"
#include "scene/prepare.h"
#include "scene/render.h"
#include "scene/texture_scroll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Nothing below changes the mesh; the texture, the bump map and the frame
  // are made again from each input.
  static auto scene = [] {
    auto s = orlesk::makeScene(640, 480);
    orlesk::loadBuiltInObject(*s);
    orlesk::prepareMesh(*s);
    orlesk::generateTexCoords(*s);
    s->bumpKind = 1;
    return s;
  }();
  static std::vector<uint8_t> rawFileBuffer;
  static std::vector<uint8_t> whole;
  orlesk::Scene& s = *scene;
  // The file as given: mostly too short, which must be refused.
  orlesk::fuzz::writeScratch("given.raw", {data, size});
  orlesk::loadRawTextureFile("given.raw", s, rawFileBuffer);
  if (size == 0) return 0;
  // The same bytes repeated to a whole image and a little more.
  whole.resize(orlesk::kRawTextureBytes + size % 7);
  std::size_t filled = std::min(size, whole.size());
  std::memcpy(whole.data(), data, filled);
  while (filled < whole.size()) {
    const std::size_t n = std::min(filled, whole.size() - filled);
    std::memcpy(whole.data() + filled, whole.data(), n);
    filled += n;
  }
  orlesk::fuzz::writeScratch("whole.raw", whole);
  if (!orlesk::loadRawTextureFile("whole.raw", s, rawFileBuffer).ok) std::abort();
  orlesk::buildBumpMap(s);
  orlesk::scrollTexture(s, int8_t(data[0]), size > 1 ? int8_t(data[1]) : 0);
  s.RenderMode = uint8_t(4 + data[0] % 10);
  orlesk::renderFrame(s);
  return 0;
}
