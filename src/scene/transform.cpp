/*
 * Builds rotation matrices from whole-number angles and applies them to arrays of vectors, beside
 * the small vector operations that mesh and normal code needs. rotationFromAngles turns angles
 * into sines and cosines, buildRotationMatrix combines them into nine entries, and
 * transformVectors applies these; scaleMatrix can fold a uniform scale in beforehand. No state is
 * kept between calls.
 */
#include "scene/transform.h"

#include <cmath>

namespace orlesk {

using Ext = long double;

Vector subtractVectors(const Vector& p, const Vector& q) {
  return {p.x - q.x, p.y - q.y, p.z - q.z};
}

// Swapping s and d flips the sign, so operand order decides which way a normal points: (1,0,0)
// with (0,1,0) gives (0,0,1).
Vector crossProduct(const Vector& s, const Vector& d) {
  // Each component's two products are formed wide and subtracted before the one rounding.
  return {float(Ext(s.y) * d.z - Ext(s.z) * d.y), float(Ext(s.z) * d.x - Ext(s.x) * d.z),
          float(Ext(s.x) * d.y - Ext(s.y) * d.x)};
}

void normaliseVector(Vector& v) {
  // Squared at extended precision, a component of 1e30 does not overflow, nor does 1e-30 vanish to
  // a false zero length.
  const Ext length = std::sqrt(Ext(v.x) * v.x + Ext(v.y) * v.y + Ext(v.z) * v.z);
  if (length == 0) {
    v = {0.0f, 0.0f, 0.0f};
    return;
  }
  v = {float(v.x / length), float(v.y / length), float(v.z / length)};
}

long double dotProduct(const Vector& s, const Vector& d) {
  return Ext(s.x) * d.x + (Ext(s.y) * d.y + Ext(s.z) * d.z);
}

RotationMatrix buildRotationMatrix(float sx, float cx, float sy, float cy, float sz, float cz) {
  // Products left to right at extended precision, one rounding per entry.
  const Ext SX = sx, CX = cx, SY = sy, CY = cy, SZ = sz, CZ = cz;
  return {float(CY * CZ),
          float(CY * SZ),
          float(-SY),
          float(SX * SY * CZ - CX * SZ),
          float(SX * SY * SZ + CX * CZ),
          float(SX * CY),
          float(CX * SY * CZ + SX * SZ),
          float(CX * SY * SZ - SX * CZ),
          float(CX * CY)};
}

RotationMatrix rotationFromAngles(uint32_t angleX, uint32_t angleY, uint32_t angleZ) {
  // An angleZ of 64 gives about 1.5708 radians, a quarter turn that takes (1,0,0) to about
  // (0,1,0).
  const Ext x = Ext(angleX) * Scene::angleUnit;
  const Ext y = Ext(angleY) * Scene::angleUnit;
  const Ext z = Ext(angleZ) * Scene::angleUnit;
  return buildRotationMatrix(float(std::sin(x)), float(std::cos(x)), float(std::sin(y)),
                             float(std::cos(y)), float(std::sin(z)), float(std::cos(z)));
}

void transformVectors(const RotationMatrix& m, const Vector* src, Vector* dst, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Vector v = src[i];
    // Three column products, each rounded; first two added, then the third.
    const float x = (v.x * m[0] + v.y * m[3]) + v.z * m[6];
    const float y = (v.x * m[1] + v.y * m[4]) + v.z * m[7];
    const float z = (v.x * m[2] + v.y * m[5]) + v.z * m[8];
    dst[i] = {x, y, z};
  }
}

void scaleMatrix(RotationMatrix& m, float s) {
  // Scales in place, so repeated calls multiply up; a scaled matrix no longer keeps unit normals
  // at unit length.
  for (float& e : m) e *= s;
}

}  // namespace orlesk
