// Vector and matrix operations on 32-bit float vectors. Scalar steps run at
// extended precision and are rounded once when stored; the array transform
// stays in single precision, as the frame loop needs it fast.
#pragma once

#include <array>
#include <cstdint>

#include "scene/store.h"

namespace orlesk {

// R column by column: m0..m2 the first column, m3..m5 the second, m6..m8 the third.
using RotationMatrix = std::array<float, 9>;

Vector subtractVectors(const Vector& p, const Vector& q);
Vector crossProduct(const Vector& s, const Vector& d);
// A vector of length 0 stays (0, 0, 0).
void normaliseVector(Vector& v);
// s.x*d.x + (s.y*d.y + s.z*d.z), not rounded to 32 bits.
long double dotProduct(const Vector& s, const Vector& d);

// R = Rz(angleZ) * Ry(angleY) * Rx(angleX) from the angles' sines and cosines.
RotationMatrix buildRotationMatrix(float sinX, float cosX, float sinY, float cosY, float sinZ,
                                   float cosZ);
// The same from three angles in units of 1/256 turn.
RotationMatrix rotationFromAngles(uint32_t angleX, uint32_t angleY, uint32_t angleZ);

// dst may be src itself: each source vector is read whole before its result is stored.
void transformVectors(const RotationMatrix& m, const Vector* src, Vector* dst, std::size_t count);
void scaleMatrix(RotationMatrix& m, float s);

}  // namespace orlesk
