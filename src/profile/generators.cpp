// The three objects swept from the profile. Each block of 24 x 24 vertices
// is built whole in the store's block storage, turned about the centre of all
// its vertices, and only then cut to the vertices the mesh keeps.
#include <algorithm>
#include <cmath>

#include "maps/textures.h"
#include "profile/profile.h"
#include "scene/prepare.h"

namespace orlesk {
namespace {

using Ext = long double;

constexpr uint32_t kRing = Scene::bezierSteps;                // points per ring or copy
constexpr uint32_t kBlock = uint32_t(kProfileBlockVertices);  // 576
constexpr uint32_t kTubeKept = (kRing - 1) * kRing;           // 552: rings 0 to 22
static_assert(kBlock == 576 && kTubeKept == 552);

// 15 degrees, formed wide and rounded once.
const float kAlpha = float(2 * 3.14159265358979323846264338327950288L / 24);

// Step k of a sweep: the sine slot takes cos(k alpha) and the cosine slot
// sin(k alpha), so step k turns by 90 - 15 k degrees.
RotationMatrix sweepStep(const Vector& axis, uint32_t k) {
  const Ext angle = Ext(k) * kAlpha;
  return buildAxisRotation(axis, float(std::cos(angle)), float(std::sin(angle)));
}

Vector floatPoint(uint32_t packed) {
  return {float(int16_t(uint16_t(packed))), float(int16_t(uint16_t(packed >> 16))), 0.0f};
}

Vector axisVector(const Scene& s) {
  return subtractVectors(floatPoint(s.axisPoints[1]), floatPoint(s.axisPoints[0]));
}

// Turns the block about the centre of its bounding box by one parameter set:
// about y by the second value, then about z by the first.
void turnBlock(Scene& s, const std::array<uint32_t, 3>& params) {
  Vertex* block = s.profileBlock.data();
  Vector lo = block[0], hi = block[0];
  for (uint32_t i = 1; i < kBlock; ++i) {
    lo = {std::min(lo.x, block[i].x), std::min(lo.y, block[i].y), std::min(lo.z, block[i].z)};
    hi = {std::max(hi.x, block[i].x), std::max(hi.y, block[i].y), std::max(hi.z, block[i].z)};
  }
  const Vector centre{lo.x + (hi.x - lo.x) / 2.0f, lo.y + (hi.y - lo.y) / 2.0f,
                      lo.z + (hi.z - lo.z) / 2.0f};
  for (uint32_t i = 0; i < kBlock; ++i) block[i] = subtractVectors(block[i], centre);
  const RotationMatrix r = rotationFromAngles(params[2], params[1], params[0]);
  transformVectors(r, block, block, kBlock);
  for (uint32_t i = 0; i < kBlock; ++i)
    block[i] = {block[i].x + centre.x, block[i].y + centre.y, block[i].z + centre.z};
}

// 24 copies of one segment turned about the axis through the panel origin.
void buildRevolvedBlock(Scene& s, const Vector& axis, uint32_t segment) {
  const Vector* curve = s.profileCurve.data() + segment * kRing;
  for (uint32_t k = 0; k < kRing; ++k)
    transformVectors(sweepStep(axis, k), curve, s.profileBlock.data() + k * kRing, kRing);
  turnBlock(s, s.profileParams[segment]);
}

// 24 rings of radius `radius` around the chords of one segment; the last
// ring's chord runs to the next curve entry (entry 48 after segment 1).
void buildTubeBlock(Scene& s, float radius, uint32_t segment) {
  for (uint32_t r = 0; r < kRing; ++r) {
    const Vector p = s.profileCurve[segment * kRing + r];
    const Vector n = s.profileCurve[segment * kRing + r + 1];
    Vector chord = subtractVectors(n, p);
    normaliseVector(chord);
    const Vector w{float((Ext(p.x) + n.x) / 2 - p.x), float((Ext(p.y) + n.y) / 2 - p.y), radius};
    for (uint32_t m = 0; m < kRing; ++m) {
      Vertex& v = s.profileBlock[r * kRing + m];
      transformVectors(sweepStep(chord, m + 1), &w, &v, 1);
      v.x = v.x + p.x;
      v.y = v.y + p.y;
    }
  }
  turnBlock(s, s.profileParams[segment]);
}

void keepBlock(Scene& s, uint32_t first, uint32_t count) {
  std::copy_n(s.profileBlock.data(), count, s.Vertices.data() + first);
}

// Faces of one revolved block: 23 x 23 quads between neighbouring copies,
// then the seam from the last copy back to the first. 1104 faces.
Face* revolvedFaces(Face* out, uint32_t base) {
  auto P = [base](uint32_t k, uint32_t j) { return uint16_t(base + k * kRing + j); };
  for (uint32_t k = 0; k + 1 < kRing; ++k)
    for (uint32_t j = 0; j + 1 < kRing; ++j) {
      *out++ = {P(k, j), P(k + 1, j), P(k, j + 1)};
      *out++ = {P(k, j + 1), P(k + 1, j), P(k + 1, j + 1)};
    }
  for (uint32_t j = 0; j + 1 < kRing; ++j) {
    *out++ = {P(0, j), P(0, j + 1), P(23, j)};
    *out++ = {P(23, j), P(0, j + 1), P(23, j + 1)};
  }
  return out;
}

// Faces of one tube block over `bands` bands between rings, then the seam
// that closes each ring.
Face* tubeFaces(Face* out, uint32_t base, uint32_t bands) {
  auto Q = [base](uint32_t r, uint32_t m) { return uint16_t(base + r * kRing + m); };
  for (uint32_t r = 0; r < bands; ++r)
    for (uint32_t m = 0; m + 1 < kRing; ++m) {
      *out++ = {Q(r, m), Q(r + 1, m), Q(r, m + 1)};
      *out++ = {Q(r + 1, m), Q(r + 1, m + 1), Q(r, m + 1)};
    }
  for (uint32_t r = 0; r < bands; ++r) {
    *out++ = {Q(r, 0), Q(r, 23), Q(r + 1, 0)};
    *out++ = {Q(r + 1, 0), Q(r, 23), Q(r + 1, 23)};
  }
  return out;
}

void finish(Scene& s, uint32_t vertices, const Face* facesEnd) {
  s.vertexCount = uint16_t(vertices);
  s.faceCount = uint16_t(facesEnd - s.Faces.data());
  prepareMesh(s);
  generateTexCoords(s);
}

float tubeRadius(const Scene& s) {
  const Vector d = axisVector(s);
  return float(std::sqrt(Ext(d.x) * d.x + Ext(d.y) * d.y + Ext(d.z) * d.z));
}

}  // namespace

RotationMatrix buildAxisRotation(const Vector& u, float s, float c) {
  const Ext x = u.x, y = u.y, z = u.z, S = s, C = c;
  return {float(x * x + (1 - x * x) * C), float(x * y * (1 - C) + z * S),
          float(x * z * (1 - C) - y * S), float(x * y * (1 - C) - z * S),
          float(y * y + (1 - y * y) * C), float(y * z * (1 - C) + x * S),
          float(x * z * (1 - C) + y * S), float(y * z * (1 - C) - x * S),
          float(z * z + (1 - z * z) * C)};
}

void buildRevolvedObject(Scene& s) {
  Vector axis = axisVector(s);
  normaliseVector(axis);
  Face* faces = s.Faces.data();
  for (uint32_t segment = 0; segment < 2; ++segment) {
    buildRevolvedBlock(s, axis, segment);
    keepBlock(s, segment * kBlock, kBlock);
    faces = revolvedFaces(faces, segment * kBlock);
  }
  // profileBlockSize stays as it was: the outline takes 576 for this object.
  finish(s, 2 * kBlock, faces);
}

void buildTubeObject(Scene& s) {
  const float radius = tubeRadius(s);
  Face* faces = s.Faces.data();
  for (uint32_t segment = 0; segment < 2; ++segment) {
    buildTubeBlock(s, radius, segment);
    // Block 0 is kept whole (its last ring belongs to no face), block 1 up
    // to its ring 21.
    keepBlock(s, segment * kBlock, segment == 0 ? kBlock : kTubeKept - kRing);
    faces = tubeFaces(faces, segment * kBlock, 22 - segment);
  }
  // 23 points of every curve entry: block 0 whole and rings 0 to 21 of block 1.
  const uint32_t vertices = kBlock + kTubeKept - kRing;
  static_assert(kBlock + kTubeKept - kRing == 23 * 2 * kRing);
  s.profileBlockSize = vertices / 2;
  finish(s, vertices, faces);
}

void buildTubeAndRevolvedObject(Scene& s) {
  Face* faces = s.Faces.data();
  buildTubeBlock(s, tubeRadius(s), 0);
  keepBlock(s, 0, kTubeKept);
  faces = tubeFaces(faces, 0, 22);
  Vector axis = axisVector(s);
  normaliseVector(axis);
  buildRevolvedBlock(s, axis, 1);
  keepBlock(s, kTubeKept, kBlock);
  faces = revolvedFaces(faces, kTubeKept);
  s.profileBlockSize = kTubeKept;
  finish(s, kTubeKept + kBlock, faces);
}

}  // namespace orlesk
