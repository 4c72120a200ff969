// The fillers with the plain per-pixel rule in every row in place of the
// groups of four: the same arguments, the same results bit for bit. Tests
// hold the fast fillers to these.
#pragma once

#include "raster/fillers.h"

namespace orlesk::raster::reference {

// The lines with each pixel's position and values formed from its index in
// place of the packed lanes and running sums.
void drawGouraudLine(ScreenPoint p0, ColourCorner c0, ScreenPoint p1, ColourCorner c1,
                     const Target& target);

void drawTexturedLine(ScreenPoint p0, CoordPair t0, int16_t z0, ScreenPoint p1, CoordPair t1,
                      int16_t z1, Map map, const Target& target);

void fillFlatTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1,
                      int16_t z2, uint32_t colour, const Target& target);

void fillGouraudTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, ColourCorner c0,
                         ColourCorner c1, ColourCorner c2, const Target& target);

void fillBumpTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0, CoordPair t1,
                      CoordPair t2, CoordPair e0, CoordPair e1, CoordPair e2, int16_t z0,
                      int16_t z1, int16_t z2, Map env, HeightMap bump, const Target& target);

void fillGouraudTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, ColourCorner c0,
                                 ColourCorner c1, ColourCorner c2, CoordPair t0, CoordPair t1,
                                 CoordPair t2, Map texture, const Target& target);

void fillDoubleTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0,
                                CoordPair t1, CoordPair t2, CoordPair e0, CoordPair e1,
                                CoordPair e2, int16_t z0, int16_t z1, int16_t z2, Map env,
                                Map texture, const Target& target);

void fillBumpTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair b0,
                              CoordPair b1, CoordPair b2, CoordPair e0, CoordPair e1, CoordPair e2,
                              int16_t z0, int16_t z1, int16_t z2, Map texture, CoordPair c0,
                              CoordPair c1, CoordPair c2, Map env, HeightMap bump,
                              const Target& target);

void fillFlatTriangleFloatDepth(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, float z0, float z1,
                                float z2, uint32_t colour, const Target& target);

void fillTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, CoordPair t0,
                          CoordPair t1, CoordPair t2, int16_t z0, int16_t z1, int16_t z2, Map map,
                          const Target& target);

}  // namespace orlesk::raster::reference
