#pragma once

#include "scene/store.h"

namespace orlesk {

// Moves the texture image with the pointer, first vertically, then
// horizontally. Texels that get no new value keep their old content, so the
// edge the image leaves shows a smear of its old rows or columns. A shift of
// 0, or of 512 or more, leaves that axis alone.
void scrollTexture(Scene& scene, int dx, int dy);

}  // namespace orlesk
