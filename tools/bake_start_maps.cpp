// Writes the environment and light maps of the start-up lights to the file
// named as the only argument, for the program to carry instead of building
// them at every start.
#include <cstdio>
#include <string>

#include "maps/lights.h"
#include "maps/start_maps.h"
#include "scene/workers.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bake_start_maps OUTPUT\n");
    return 2;
  }
  // The view's size plays no part in the maps.
  auto scene = orlesk::makeScene(64, 164);
  orlesk::Workers pool(orlesk::Workers::allCores());
  scene->workers = &pool;
  orlesk::normalizeLights(*scene);
  orlesk::buildEnvMap(*scene);
  orlesk::buildLightMap(*scene);
  const std::vector<uint8_t> image = orlesk::startMapsImage(*scene);

  // Written aside and renamed, so that an interrupted build leaves no half image to embed.
  const std::string part = std::string(argv[1]) + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (f == nullptr) {
    std::perror(part.c_str());
    return 1;
  }
  const bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  if (std::fclose(f) != 0 || !written || std::rename(part.c_str(), argv[1]) != 0) {
    std::perror(argv[1]);
    std::remove(part.c_str());
    return 1;
  }
  return 0;
}
