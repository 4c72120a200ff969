// Random RAW textures, short and whole, through the loader and what is built
// from the texture: the bump map, the scroll and a textured frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "maps/textures.h"
#include "scene/prepare.h"
#include "scene/render.h"
#include "scene/texture_scroll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto scene = [] {
    auto s = orlesk::makeScene(640, 480);
    orlesk::loadBuiltInObject(*s);
    orlesk::prepareMesh(*s);
    orlesk::generateTexCoords(*s);
    return s;
  }();
  static std::vector<uint8_t> rawFileBuffer;
  orlesk::Scene& s = *scene;
  // The file as given: mostly too short, which must be refused.
  orlesk::fuzz::writeScratch("given.raw", {data, size});
  orlesk::loadRawTextureFile("given.raw", s, rawFileBuffer);
  if (size == 0) return 0;
  // The same bytes repeated to a whole image and a little more.
  std::vector<uint8_t> whole(orlesk::kRawTextureBytes + size % 7);
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = data[i % size];
  orlesk::fuzz::writeScratch("whole.raw", whole);
  if (!orlesk::loadRawTextureFile("whole.raw", s, rawFileBuffer).ok) std::abort();
  orlesk::buildBumpMap(s);
  orlesk::scrollTexture(s, int8_t(data[0]), size > 1 ? int8_t(data[1]) : 0);
  s.RenderMode = uint8_t(4 + data[0] % 10);
  orlesk::renderFrame(s);
  return 0;
}
