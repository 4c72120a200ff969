// A band that draws one side of the model after the other gives the frame
// of face order, byte for byte, where faces of both sides tie on every
// cell they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "maps/textures.h"
#include "scene/prepare.h"
#include "scene/render.h"
#include "shell_test_app.h"

namespace orlesk::shell {
namespace {

// A sheet, wavy or flat, whose every face comes twice, over its own copy of the
// corners and running the other way: the twins give each cell they share
// the same depth, one is of each side, and which comes first in face order
// alternates. The copies' normals point apart, so the twins' colours differ
// in the flat and the Gouraud modes.
void loadTwinSheet(Scene& s, int n, float wave) {
  s.vertexCount = 0;
  for (int copy = 0; copy < 2; ++copy)
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        const float x = 2.0f * i / n - 1, y = 2.0f * j / n - 1;
        s.Vertices[s.vertexCount++] = {x, y, wave * std::sin(3 * x) * std::cos(2 * y)};
      }
  const auto at = [&](int copy, int i, int j) {
    return uint16_t(copy * (n + 1) * (n + 1) + i * (n + 1) + j);
  };
  s.faceCount = 0;
  int k = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int half = 0; half < 2; ++half, ++k) {
        const int di = half == 0 ? 1 : 0, dj = half == 0 ? 0 : 1;
        const Face face{at(0, i, j), at(0, i + di, j + dj), at(0, i + 1, j + 1)};
        const Face twin{at(1, i, j), at(1, i + 1, j + 1), at(1, i + di, j + dj)};
        s.Faces[s.faceCount++] = k % 2 == 0 ? face : twin;
        s.Faces[s.faceCount++] = k % 2 == 0 ? twin : face;
      }
  prepareMesh(s);
  generateTexCoords(s);
  // Some corners of the second copy leave the map: the texture mode drops
  // their faces, which must then settle no tie.
  for (int v = (n + 1) * (n + 1); v < int(s.vertexCount); v += 7) s.TexCoords[v].u = 600;
}

TEST(FaceOrder, OneSideLaterGivesTheFrameOfFaceOrder) {
  for (const int threads : {1, 3})
    for (const float wave : {0.25f, 0.0f}) {
      SampleApp inOrder, sideLater;
      ASSERT_TRUE(inOrder.start("cube.3ds", 9, threads, 320, 240));
      ASSERT_TRUE(sideLater.start("cube.3ds", 9, threads, 320, 240));
      Scene& a = inOrder.app.scene();
      Scene& b = sideLater.app.scene();
      loadTwinSheet(a, 24, wave);
      loadTwinSheet(b, 24, wave);
      a.drawsSideLater = false;
      a.keepDepth = b.keepDepth = true;
      ASSERT_GT(b.bandCount, 1);
      for (int mode = 0; mode < kModeCount; ++mode)
        for (const int side : {1, -1})
          for (const uint32_t turn : {0u, 40u, 100u, 128u, 200u}) {
            for (Scene* s : {&a, &b}) {
              s->RenderMode = uint8_t(mode);
              s->zoom = float(s->viewHeight / 2u) * (turn == 100 ? 4.0f : 0.8f);
              s->rotationAngle = {turn, 30, 11};
              s->laterSide = side;
              s->framesInFaceOrder = 0;
              renderFrame(*s);
            }
            EXPECT_TRUE(a.FrameBuffer == b.FrameBuffer && a.DepthBuffer == b.DepthBuffer)
                << "threads " << threads << " mode " << mode << " side " << side << " turn "
                << turn;
          }
    }
}

}  // namespace
}  // namespace orlesk::shell
