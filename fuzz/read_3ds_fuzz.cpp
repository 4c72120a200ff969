// Feeds arbitrary bytes to the 3DS reader; the sanitizers catch any read
// outside the image or the store.
#include <cstddef>
#include <cstdint>

#include "modelio/modelio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto scene = orlesk::makeScene(640, 480);
  orlesk::read3dsModel(*scene, std::span<const uint8_t>(data, size));
  return 0;
}
