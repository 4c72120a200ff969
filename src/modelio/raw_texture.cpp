/*
 * Turns raw 512 x 512 images into texels, reading and checking the whole file before the caller's
 * buffer or Texture changes.
 */
#include "modelio/modelio.h"

namespace orlesk {

bool expandRawTexture(std::span<const uint8_t> file, Scene& scene) {
  if (file.size() < kRawTextureBytes) return false;
  const uint8_t* pixel = file.data();
  for (uint32_t& texel : scene.Texture) {
    // The first byte lands lowest and the top byte stays 0: bytes 10 20 30 (hex) give 0x00302010.
    texel = uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16;
    pixel += 3;
  }
  return true;
}

Result loadRawTextureFile(const std::string& path, Scene& scene,
                          std::vector<uint8_t>& rawFileBuffer) {
  std::vector<uint8_t> image;
  // Bytes past the image are never used, so they are not read either.
  Result read = readWholeFile(path, image, kRawTextureBytes, PastLimit::Ignore);
  if (!read.ok) {
    // clear() alone would keep the capacity allocated.
    rawFileBuffer.clear();
    rawFileBuffer.shrink_to_fit();
    return read;
  }
  if (image.size() < kRawTextureBytes) {
    return {false, path + " is shorter than 786432 bytes (512 x 512 pixels of 3 bytes)"};
  }
  rawFileBuffer.swap(image);
  // The length was checked above, so the result needs no test.
  expandRawTexture(rawFileBuffer, scene);
  return {true, {}};
}

}  // namespace orlesk
