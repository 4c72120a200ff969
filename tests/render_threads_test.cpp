// Frames drawn on several threads against the same frames on one: every
// mode, several models, zooms and the trail, byte for byte in the frame and
// depth buffers (the spare rows below the view included).
#include <gtest/gtest.h>

#include <cmath>

#include "maps/textures.h"
#include "scene/prepare.h"
#include "scene/render.h"
#include "scene/workers.h"
#include "shell_test_app.h"

namespace orlesk::shell {
namespace {

// A sphere of many small faces, so that faces cross bands everywhere.
void loadSphere(Scene& s, int rings, int segments) {
  s.vertexCount = 0;
  for (int r = 0; r <= rings; ++r)
    for (int g = 0; g < segments; ++g) {
      const double a = M_PI * r / rings, b = 2 * M_PI * g / segments;
      s.Vertices[s.vertexCount++] = {float(std::sin(a) * std::cos(b)), float(std::cos(a)),
                                     float(std::sin(a) * std::sin(b) * 0.7)};
    }
  s.faceCount = 0;
  const auto at = [&](int r, int g) { return uint16_t(r * segments + g % segments); };
  for (int r = 0; r < rings; ++r)
    for (int g = 0; g < segments; ++g) {
      s.Faces[s.faceCount++] = {at(r, g), at(r + 1, g), at(r + 1, g + 1)};
      s.Faces[s.faceCount++] = {at(r, g), at(r + 1, g + 1), at(r, g + 1)};
    }
  prepareMesh(s);
  generateTexCoords(s);
}

struct Model {
  const char* sample;
  bool sphere;
};

TEST(RenderThreads, EveryModeDrawsTheSameFrameOnAnyThreadCount) {
  const Model models[] = {
      {"pyramid_and_cube.3ds", false}, {"octahedron.asc", false}, {"cube.3ds", true}};
  const int counts[] = {2, 3, 7, Workers::allCores()};
  for (const Model& model : models) {
    SampleApp one;
    ASSERT_TRUE(one.start(model.sample, 9, 1));
    Scene& a = one.app.scene();
    if (model.sphere) loadSphere(a, 60, 80);
    for (int threads : counts) {
      SampleApp many;
      ASSERT_TRUE(many.start(model.sample, 9, threads));
      Scene& b = many.app.scene();
      if (model.sphere) loadSphere(b, 60, 80);
      std::size_t differ = 0;
      for (int mode = 0; mode < kModeCount; ++mode)
        for (float zoomBy : {1.0f, 0.3f, 6.0f}) {
          for (Scene* s : {&a, &b}) {
            s->RenderMode = uint8_t(mode);
            s->zoom = float(s->viewHeight / 2u) * zoomBy;
            s->rotationAngle = {uint32_t(mode * 19 % 256), 40, 7};
            s->trailMode = uint8_t(mode % 2 == 0 ? 0xFF : 0);
            std::fill(s->FrameBuffer.begin(), s->FrameBuffer.end(), 0x20406080u);
          }
          // Two frames, so that the trail works on a drawn picture.
          for (int frame = 0; frame < 2; ++frame) {
            renderFrame(a);
            renderFrame(b);
            a.rotationAngle[0] = b.rotationAngle[0] = (a.rotationAngle[0] + 1) % 256;
          }
          const bool same = a.FrameBuffer == b.FrameBuffer && a.DepthBuffer == b.DepthBuffer;
          differ += !same;
          EXPECT_TRUE(same) << model.sample << " threads " << threads << " mode " << mode
                            << " zoom " << zoomBy;
        }
      EXPECT_EQ(differ, 0u);
    }
  }
}

TEST(RenderThreads, PoolRunsEveryTaskOnceAndAgain) {
  Workers pool(4);
  std::vector<std::atomic<int>> hits(97);
  for (int round = 0; round < 50; ++round) {
    auto task = [&](int i) { hits[std::size_t(i)].fetch_add(1); };
    pool.run(int(hits.size()), task);
  }
  for (const auto& h : hits) EXPECT_EQ(h.load(), 50);
}

}  // namespace
}  // namespace orlesk::shell
