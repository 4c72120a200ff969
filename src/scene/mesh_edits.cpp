#include "scene/mesh_edits.h"

#include <algorithm>
#include <bit>
#include <new>
#include <vector>

namespace orlesk {

namespace {

constexpr uint16_t kLastTexel = kMapSize - 1;
constexpr uint32_t kCountLimit = UINT16_MAX;

// Every face adds at most three midpoints, so once 4 x faceCount fits 16
// bits, a mesh within the vertex limit cannot push vertexCount past it.
static_assert(subdivisionLimit + 3 * (kCountLimit / 4) <= kCountLimit);
static_assert(4 * (kCountLimit / 4) <= kFaceCapacity);

// One slot of the edge table. The key is the unordered pair, low index in
// the high half, so that (p, q) and (q, p) meet in the same slot.
struct EdgeSlot {
  uint32_t key;
  uint32_t midpoint;
};
// Midpoints are 16-bit indices, so this never names a real vertex.
constexpr uint32_t kEmptySlot = UINT32_MAX;

}  // namespace

void displaceVertices(Scene& scene) {
  const float divisor = float(displacementDivisor);
  for (std::size_t v = 0; v < scene.vertexCount; ++v) {
    const TexCoord t = scene.TexCoords[v];
    // Planar coordinates reach 512 on the unit box's faces, and nothing stops
    // a coordinate from running further out: read the last texel instead.
    const uint32_t u = std::min(t.u, kLastTexel);
    const uint32_t w = std::min(t.v, kLastTexel);
    const uint32_t texel = scene.Texture[w * kMapSize + u];
    const int32_t brightness = int32_t((texel & 0xFF) + (texel >> 8 & 0xFF) + (texel >> 16 & 0xFF));
    const float k = float(brightness) / divisor;
    const Vector& n = scene.VertexNormals[v];
    Vertex& p = scene.Vertices[v];
    p.x = p.x + k * n.x;
    p.y = p.y + k * n.y;
    p.z = p.z + k * n.z;
  }
}

void subdivideMesh(Scene& scene) {
  const uint32_t faces = scene.faceCount;
  if (scene.vertexCount > subdivisionLimit) return;
  if (4 * faces > kCountLimit) return;
  if (faces == 0) return;

  // At most 3 x faces distinct edges; a table at most half full keeps the
  // probes short. Both blocks are had before anything changes, so a failure
  // leaves the mesh whole.
  const int bits = std::bit_width(6 * faces - 1);
  const std::size_t slots = std::size_t(1) << bits;
  const std::size_t mask = slots - 1;
  std::vector<Face> newFaces;
  std::vector<EdgeSlot> table;
  try {
    newFaces.resize(4 * std::size_t(faces));
    table.assign(slots, EdgeSlot{0, kEmptySlot});
  } catch (const std::bad_alloc&) {
    return;
  }

  Vertex* vertices = scene.Vertices.data();
  uint32_t next = scene.vertexCount;
  // A new midpoint takes the next index the first time its edge is met, so
  // the numbering does not depend on how the table is searched.
  const auto midpoint = [&](uint16_t p, uint16_t q) -> uint16_t {
    const uint32_t key = p < q ? uint32_t(p) << 16 | q : uint32_t(q) << 16 | p;
    std::size_t i = (key * 2654435761u) >> (32 - bits);
    while (table[i].midpoint != kEmptySlot) {
      if (table[i].key == key) return uint16_t(table[i].midpoint);
      i = (i + 1) & mask;
    }
    const Vertex a = vertices[p];
    const Vertex b = vertices[q];
    vertices[next] = {a.x + (b.x - a.x) / 2.0f, a.y + (b.y - a.y) / 2.0f, a.z + (b.z - a.z) / 2.0f};
    table[i] = {key, next};
    return uint16_t(next++);
  };

  for (std::size_t f = 0; f < faces; ++f) {
    const Face face = scene.Faces[f];
    const uint16_t mab = midpoint(face.a, face.b);
    const uint16_t mbc = midpoint(face.b, face.c);
    const uint16_t mac = midpoint(face.a, face.c);
    // Each corner triangle keeps its old corner and the winding of the face.
    Face* out = &newFaces[4 * f];
    out[0] = {mac, face.a, mab};
    out[1] = {mbc, mab, face.b};
    out[2] = {mac, mab, mbc};
    out[3] = {mbc, face.c, mac};
  }

  std::copy(newFaces.begin(), newFaces.end(), scene.Faces.begin());
  scene.faceCount = uint16_t(4 * faces);
  scene.vertexCount = uint16_t(next);
}

}  // namespace orlesk
