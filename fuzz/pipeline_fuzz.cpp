// A random model through the whole pipeline: read, fitted, every one of the
// fourteen modes at the first zoom and at both ends of the zoom range, the
// trail, then the displacement (D) and the subdivision (T) and every mode
// again.
#include <cstddef>
#include <cstdint>

#include "maps/lights.h"
#include "maps/textures.h"
#include "modelio/modelio.h"
#include "scene/mesh_edits.h"
#include "scene/prepare.h"
#include "scene/render.h"

namespace {

void everyMode(orlesk::Scene& s, float zoom) {
  s.zoom = zoom;
  for (int mode = 0; mode < 14; ++mode) {
    s.RenderMode = uint8_t(mode);
    orlesk::renderFrame(s);
  }
}

// The lights, the maps and the texture depend only on the start, not on the
// model: built once on a scene as it starts.
const orlesk::Scene& startMaps() {
  static const auto scene = [] {
    auto s = orlesk::makeScene(640, 480);
    orlesk::normalizeLights(*s);
    orlesk::buildEnvMap(*s);
    orlesk::buildLightMap(*s);
    orlesk::buildBumpMap(*s);
    orlesk::fillTextureStripes(*s);
    return s;
  }();
  return *scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every input starts on a new scene, as the program does.
  const auto scene = orlesk::makeScene(640, 480);
  orlesk::Scene& s = *scene;
  const std::span<const uint8_t> image(data, size);
  const orlesk::Result read = orlesk::modelFileKindOf(image) == 0 ? orlesk::read3dsModel(s, image)
                                                                  : orlesk::readAscModel(s, image);
  if (!read.ok) return 0;
  // Big meshes take long to draw 60 times; the readers see them all the same.
  if (s.faceCount > 4096) return 0;
  orlesk::prepareMesh(s);
  const orlesk::Scene& maps = startMaps();
  s.lights = maps.lights;
  s.EnvMap = maps.EnvMap;
  s.LightMap = maps.LightMap;
  s.BumpMap = maps.BumpMap;
  s.randomState = maps.randomState;
  orlesk::generateTexCoords(s);
  s.Texture = maps.Texture;
  s.trailMode = 0;
  s.rotationAngle = {uint32_t(size % 256), uint32_t(size / 256 % 256), 0};
  const float start = float(s.viewHeight / 2u);
  everyMode(s, start);
  everyMode(s, orlesk::Scene::zoomMax);
  everyMode(s, orlesk::Scene::zoomMin);
  s.trailMode = 0xFF;
  everyMode(s, start);
  s.trailMode = 0;
  orlesk::displaceVertices(s);
  orlesk::prepareMesh(s);
  orlesk::generateTexCoords(s);
  if (s.faceCount <= 1024) {
    orlesk::subdivideMesh(s);
    orlesk::prepareMesh(s);
    orlesk::generateTexCoords(s);
  }
  everyMode(s, start);
  // What F8 would write reads back, or is refused for a reason.
  if (orlesk::exportIsFinite(s)) {
    const auto bytes = orlesk::compose3dsFile(s);
    auto back = orlesk::makeScene(640, 480);
    (void)orlesk::read3dsModel(*back, bytes);
  }
  return 0;
}
