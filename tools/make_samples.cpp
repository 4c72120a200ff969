// Writes the sample models under samples/ (or the directory given as the
// only argument) with the project's own writers:
//   cube.3ds              one mesh object, 8 vertices and 12 faces
//   pyramid_and_cube.3ds  two mesh objects with a camera object between
//                         them, a smoothing-group sub-chunk and keyframer
//                         data; the reader steps over all of it
//   octahedron.asc        the text format, 6 vertices and 8 faces
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "modelio/modelio.h"

namespace {

using orlesk::Face;
using orlesk::Scene;
using orlesk::Vector;
using Bytes = std::vector<uint8_t>;

void put16(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

Bytes chunk(uint16_t id, const Bytes& body) {
  Bytes out;
  put16(out, id);
  put16(out, uint32_t(6 + body.size()) & 0xFFFF);
  put16(out, uint32_t(6 + body.size()) >> 16);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes floats(std::initializer_list<float> values) {
  Bytes out;
  for (float v : values) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(v));
  }
  return out;
}

// The writers export TransformedVertices, so the sample positions go there.
void setMesh(Scene& s, const std::vector<Vector>& vertices, const std::vector<Face>& faces) {
  s.vertexCount = uint16_t(vertices.size());
  s.faceCount = uint16_t(faces.size());
  std::copy(vertices.begin(), vertices.end(), s.TransformedVertices.begin());
  std::copy(faces.begin(), faces.end(), s.Faces.begin());
}

std::vector<Vector> cube(float x) {
  std::vector<Vector> v;
  for (int i = 0; i < 8; ++i) {
    v.push_back({x + (i & 1 ? 1.0f : -1.0f), i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
  }
  return v;
}

const std::vector<Face> kCubeFaces = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                      {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                      {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};

// A named object around the mesh of a one-object file from compose3dsFile,
// with a smoothing-group sub-chunk (one group word per face) appended to its
// face list.
Bytes namedMesh(const std::string& name, Scene& s) {
  const Bytes file = orlesk::compose3dsFile(s);
  const std::size_t faceListAt = 33 + 12 * std::size_t(s.vertexCount);
  const Bytes vertexList(file.begin() + 25, file.begin() + faceListAt);
  const Bytes faceRecords(file.begin() + faceListAt + 6, file.end());
  Bytes groups;
  for (int f = 0; f < s.faceCount; ++f) {
    put16(groups, 1);
    put16(groups, 0);
  }
  const Bytes faceList = chunk(0x4120, join({faceRecords, chunk(0x4150, groups)}));
  Bytes body(name.begin(), name.end());
  body.push_back(0);
  return chunk(0x4000, join({body, chunk(0x4100, join({vertexList, faceList}))}));
}

bool save(const std::string& path, std::span<const uint8_t> bytes) {
  if (orlesk::writeWholeFile(path, bytes)) return true;
  std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "samples";
  auto scene = orlesk::makeScene(640, 480);
  Scene& s = *scene;
  bool ok = true;

  setMesh(s, cube(0.0f), kCubeFaces);
  ok &= save(dir + "/cube.3ds", orlesk::compose3dsFile(s));

  const Bytes cubeObject = namedMesh("Cube", s);
  setMesh(s,
          {{-4.0f, -1.0f, -1.0f},
           {-2.0f, -1.0f, -1.0f},
           {-2.0f, -1.0f, 1.0f},
           {-4.0f, -1.0f, 1.0f},
           {-3.0f, 1.0f, 0.0f}},
          {{0, 1, 2}, {0, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}});
  const Bytes pyramidObject = namedMesh("Pyramid", s);
  // A camera object (position, target, bank angle, lens) holds no mesh.
  const Bytes camera = chunk(
      0x4000, join({Bytes{'C', 'a', 'm', 'e', 'r', 'a', '0', '1', 0},
                    chunk(0x4700, floats({0.0f, -10.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 35.0f}))}));
  const Bytes version = chunk(0x0002, Bytes{3, 0, 0, 0});
  const Bytes meshVersion = chunk(0x3D3E, Bytes{3, 0, 0, 0});
  // Keyframer data after the editor chunk: a header and a frame range.
  const Bytes keyframer =
      chunk(0xB000, join({chunk(0xB00A, Bytes{5, 0, 'S', 'c', 'e', 'n', 'e', 0, 100, 0, 0, 0}),
                          chunk(0xB008, Bytes{0, 0, 0, 0, 100, 0, 0, 0})}));
  const Bytes twoObjects = chunk(
      0x4D4D, join({version, chunk(0x3D3D, join({meshVersion, pyramidObject, camera, cubeObject})),
                    keyframer}));
  ok &= save(dir + "/pyramid_and_cube.3ds", twoObjects);

  setMesh(s,
          {{1.0f, 0.0f, 0.0f},
           {-1.0f, 0.0f, 0.0f},
           {0.0f, 1.5f, 0.0f},
           {0.0f, -1.5f, 0.0f},
           {0.0f, 0.0f, 0.75f},
           {0.0f, 0.0f, -0.75f}},
          {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}});
  const std::string text = orlesk::composeAscText(s);
  ok &= save(dir + "/octahedron.asc",
             std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return ok ? 0 : 1;
}
