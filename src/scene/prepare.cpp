#include "scene/prepare.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/transform.h"

namespace orlesk {

void fitToUnit(Vertex* vertices, std::size_t count) {
  if (count == 0) return;
  float extent = 0.0f;
  for (float Vertex::*axis : {&Vertex::x, &Vertex::y, &Vertex::z}) {
    float lo = vertices[0].*axis;
    float hi = lo;
    for (std::size_t i = 1; i < count; ++i) {
      hi = std::max(hi, vertices[i].*axis);
      lo = std::min(lo, vertices[i].*axis);
    }
    const float centre = (hi + lo) / 2.0f;
    for (std::size_t i = 0; i < count; ++i) {
      vertices[i].*axis -= centre;
      extent = std::max(extent, vertices[i].*axis);
    }
  }
  // All vertices in one place: there is no size to scale to, so they stay
  // centred on the origin.
  if (!(extent > 0.0f)) return;
  const float factor = 1.0f / extent;
  for (std::size_t i = 0; i < count; ++i) {
    vertices[i].x *= factor;
    vertices[i].y *= factor;
    vertices[i].z *= factor;
  }
}

bool fitStaysFinite(const Vertex* vertices, std::size_t count) {
  std::vector<Vertex> fitted(vertices, vertices + count);
  fitToUnit(fitted.data(), count);
  return std::all_of(fitted.begin(), fitted.end(), [](const Vertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  });
}

void computeFaceNormals(Scene& scene) {
  const Vertex* v = scene.Vertices.data();
  for (std::size_t f = 0; f < scene.faceCount; ++f) {
    const Face& face = scene.Faces[f];
    // File indices are not checked against the count; every 16-bit index
    // still lies inside the vertex array.
    const Vector e1 = subtractVectors(v[face.b], v[face.a]);
    const Vector e2 = subtractVectors(v[face.c], v[face.b]);
    Vector n = crossProduct(e1, e2);
    normaliseVector(n);
    scene.FaceNormals[f] = n;
  }
}

void computeVertexNormals(Scene& scene) {
  // One pass over the faces in ascending order adds each face to its
  // vertices' sums: the same float additions, in the same order, as a scan
  // of all faces per vertex, at a fraction of the cost.
  const std::size_t vertices = scene.vertexCount;
  Vector* const sums = scene.NormalSums.data();
  uint16_t* const counts = scene.NormalCounts.data();
  std::fill_n(sums, vertices, Vector{0.0f, 0.0f, 0.0f});
  std::fill_n(counts, vertices, uint16_t{0});
  for (std::size_t f = 0; f < scene.faceCount; ++f) {
    const Face& face = scene.Faces[f];
    const Vector& n = scene.FaceNormals[f];
    const uint16_t corners[3] = {face.a, face.b, face.c};
    for (int k = 0; k < 3; ++k) {
      const uint16_t v = corners[k];
      // A face that names a vertex more than once counts once for it.
      if (v >= vertices || (k > 0 && corners[0] == v) || (k > 1 && corners[1] == v)) continue;
      sums[v].x += n.x;
      sums[v].y += n.y;
      sums[v].z += n.z;
      ++counts[v];
    }
  }
  for (std::size_t v = 0; v < vertices; ++v) {
    Vector n{0.0f, 0.0f, 0.0f};
    // A vertex no face uses keeps the zero vector: the average over no faces
    // has no value, and the displacement edit adds the normal to the position.
    if (counts[v] != 0) {
      const long double d = counts[v];
      n = {float(sums[v].x / d), float(sums[v].y / d), float(sums[v].z / d)};
      normaliseVector(n);
    }
    scene.VertexNormals[v] = n;
  }
}

void prepareMesh(Scene& scene) {
  fitToUnit(scene.Vertices.data(), scene.vertexCount);
  computeFaceNormals(scene);
  computeVertexNormals(scene);
}

}  // namespace orlesk
