// The procedural textures, the texture coordinates and the bump map.
#pragma once

#include <array>
#include <cstdint>

#include "scene/store.h"

namespace orlesk {

void fillTextureStripes(Scene& scene);
void fillTextureXor(Scene& scene);
void fillTextureWhite(Scene& scene);

// TexCoords of the first vertexCount vertices from their positions, by texCoordKind.
void generateTexCoords(Scene& scene);

// BumpMap by bumpKind (0 noise, 1 the brightness of Texture), then four smoothing passes.
void buildBumpMap(Scene& scene);

// The environment map, the light map and, when asked, the bump map, as the
// three calls one after another would build them, at once on the scene's
// threads.
void buildMaps(Scene& scene, bool bumpMap);
// One in-place smoothing pass; neighbours wrap by linear index, as one long row.
void smoothBumpMap(std::array<uint8_t, kMapTexels>& heights);

}  // namespace orlesk
