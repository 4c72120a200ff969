// Mesh preparation: whenever a mesh enters the store it is fitted to unit
// size and given face and vertex normals, in this order.
#pragma once

#include <cstddef>

#include "scene/store.h"

namespace orlesk {

// Centres the bounding box on the origin and scales its largest half-extent to 1.
void fitToUnit(Vertex* vertices, std::size_t count);
// Whether fitToUnit leaves every coordinate finite: finite coordinates can
// still overflow the centre's sum or the scale of a subnormal extent.
bool fitStaysFinite(const Vertex* vertices, std::size_t count);
void computeFaceNormals(Scene& scene);
void computeVertexNormals(Scene& scene);

// fitToUnit, computeFaceNormals, computeVertexNormals.
void prepareMesh(Scene& scene);

}  // namespace orlesk
