// The profile editor: control points of the two curve segments.
#pragma once

#include "scene/store.h"

namespace orlesk {

// Reseeds the generator from the time-stamp counter and places the eight control
// points at random within the panel (0 .. 398 on both axes).
void initControlPoints(Scene& scene);

}  // namespace orlesk
