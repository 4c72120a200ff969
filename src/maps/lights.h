// The three coloured lights, the one pseudo-random generator of the program,
// and the two lighting tables built from the lights.
#pragma once

#include <array>
#include <cstdint>

#include "scene/store.h"

namespace orlesk {

// Advances randomState and returns a value in lo .. hi - 1 (0 <= lo < hi <= 32767).
int nextRandom(uint16_t& randomState, int lo, int hi);

// One light's B, G, R at an intensity in 0 .. 1; at 1 each channel equals its peak.
std::array<int, 3> shadeLight(const Light& light, long double intensity);

// Scales every light direction to unit length; a zero direction stays zero.
void normalizeLights(Scene& scene);
// Reseeds the generator from the time-stamp counter and draws new directions and
// colours; the directions are left for normalizeLights.
void randomizeLights(Scene& scene);

// Both tables need normalised directions and must be rebuilt after any change of the lights.
void buildLightMap(Scene& scene);
// Rows first to last - 1 of the light map alone, on the calling thread.
void buildLightMapRows(Scene& scene, int first, int last);
void buildEnvMap(Scene& scene);

}  // namespace orlesk
