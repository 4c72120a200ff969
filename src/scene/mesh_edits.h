// The two edits of the current mesh: displacement along the normals by the
// texture, and subdivision of every triangle into four. Both change only
// Vertices, Faces and the counts; the caller rebuilds the mesh afterwards
// (fit, face normals, vertex normals, texture coordinates).
#pragma once

#include <cstdint>

#include "scene/store.h"

namespace orlesk {

inline constexpr int32_t displacementDivisor = 5800;
inline constexpr uint16_t subdivisionLimit = 6500;

// Moves every vertex along its normal by the brightness (B + G + R) of the
// texel under it, divided by displacementDivisor.
void displaceVertices(Scene& scene);

// Splits every face into four at its edge midpoints. A mesh of more than
// subdivisionLimit vertices, or one whose counts would not fit 16 bits, is
// left as it is; so is any mesh when the temporary storage cannot be had.
void subdivideMesh(Scene& scene);

}  // namespace orlesk
