// The light map's cells of faces' mean normals, two faces at a time in the
// wide build: the same doubles and roundings as one face at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/fillers.h"

namespace orlesk::raster {

// A cell no face takes: the face needs the extended rule.
inline constexpr uint32_t kUnsettledCell = UINT32_MAX;

// For each of `count` faces, whose corners are the vectors numbered
// corners[3i] to corners[3i + 2] of `normals` (x, y, z each), the cell
// x * 512 + y of the means of their x and of their y, each scaled by 255,
// moved by 255 and rounded to even, where every corner's x and y is at
// most 4 in size and the mean lies clear of a rounding tie inside the map;
// kUnsettledCell elsewhere.
template <Path P>
void meanNormalCells(const float* normals, const uint16_t* corners, std::size_t count,
                     uint32_t* cells);

}  // namespace orlesk::raster
