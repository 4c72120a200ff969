// What the fuzz targets share: a scratch folder of their own, made once and
// made the working folder, so that every output of a run lands there (give
// libFuzzer absolute paths for its corpora and artifacts).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "modelio/modelio.h"

namespace orlesk::fuzz {

// Removes the scratch folder when the process ends normally.
struct Scratch {
  std::filesystem::path path;
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(path, ignored);
  }
};

inline const std::filesystem::path& scratchFolder() {
  static const Scratch folder{[] {
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path p = std::filesystem::path(base && *base ? base : "/tmp") /
                              ("orlesk-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    std::filesystem::current_path(p);
    return p;
  }()};
  return folder.path;
}

// The tetrahedron as a 3DS file in the scratch folder: a model to start with.
inline std::string smallModel() {
  static const std::string name = [] {
    scratchFolder();
    auto scene = makeScene(640, 480);
    loadBuiltInTetrahedron(*scene);
    for (std::size_t i = 0; i < scene->vertexCount; ++i) {
      const Vertex& v = scene->Vertices[i];
      scene->TransformedVertices[i] = {v.x, v.y, v.z};
    }
    if (!write3dsModel(*scene, "start.3ds")) std::abort();
    return (scratchFolder() / "start.3ds").string();
  }();
  return name;
}

inline void writeScratch(const std::string& name, std::span<const uint8_t> bytes) {
  scratchFolder();
  if (!writeWholeFile(name, bytes)) std::abort();
}

}  // namespace orlesk::fuzz
