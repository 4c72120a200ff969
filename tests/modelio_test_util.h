// Shared helpers of the model file tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modelio/modelio.h"

namespace orlesk::modelio_test {

using Bytes = std::vector<uint8_t>;

// The span borrows the text's storage, so the text must outlive it. Its length comes from the
// view: a literal ends at its first zero byte, and no terminator is passed on.
inline std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The whole mesh part of the store, to show that a refused file left it alone.
struct MeshSnapshot {
  uint16_t vertexCount, faceCount;
  std::unique_ptr<decltype(Scene::Vertices)> vertices;
  std::unique_ptr<decltype(Scene::Faces)> faces;

  // Copies the full arrays, not just the counted entries, and keeps them on the heap because they
  // hold tens of thousands of elements.
  explicit MeshSnapshot(const Scene& s)
      : vertexCount(s.vertexCount),
        faceCount(s.faceCount),
        vertices(std::make_unique<decltype(Scene::Vertices)>(s.Vertices)),
        faces(std::make_unique<decltype(Scene::Faces)>(s.Faces)) {}

  // A bytewise comparison over the full arrays also notices a stray write beyond the counts, and a
  // 0.0 that became -0.0.
  bool sameAs(const Scene& s) const {
    return vertexCount == s.vertexCount && faceCount == s.faceCount &&
           std::memcmp(vertices->data(), s.Vertices.data(), sizeof(s.Vertices)) == 0 &&
           std::memcmp(faces->data(), s.Faces.data(), sizeof(s.Faces)) == 0;
  }
};

// Tells -0.0 from 0.0, which == treats as equal.
inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

inline bool sameFace(const Face& p, const Face& q) {
  return p.a == q.a && p.b == q.b && p.c == q.c;
}

// A fresh directory per test, removed afterwards.
class TempDir {
 public:
  // mkdtemp replaces the X's inside pattern itself, so pattern holds the real name afterwards. On
  // failure path_ stays empty and the destructor removes nothing.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orlesk-modelio-XXXXXX");
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Lists one level only, in no particular order; sort before comparing names.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      names.push_back(e.path().filename());
    }
    return names;
  }
  void write(std::string_view name, const Bytes& bytes) const {
    ASSERT_TRUE(writeWholeFile(file(name), bytes));
  }

 private:
  std::string path_;
};

}  // namespace orlesk::modelio_test
