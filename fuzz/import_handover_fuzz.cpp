// Feeds arbitrary bytes to the check of what the import helper hands back;
// the sanitizers catch any read outside them, and a taken mesh must fit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modelio/import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto scene = orlesk::makeScene(640, 480);
  const std::span<const uint8_t> bytes(data, size);
  const orlesk::HandoverResult r = orlesk::checkHandover(bytes);
  if (!r.ok) return 0;
  orlesk::ImportedMesh mesh{
      {bytes.begin(), bytes.end()}, r.vertexCount, r.faceCount, r.facesBefore};
  orlesk::useImportedMesh(*scene, mesh);
  for (uint16_t f = 0; f < scene->faceCount; ++f) {
    const orlesk::Face& face = scene->Faces[f];
    if (face.a >= scene->vertexCount || face.b >= scene->vertexCount ||
        face.c >= scene->vertexCount)
      std::abort();
  }
  return 0;
}
