// The line modes through the renderer: which faces they draw, where, and
// with what.
#include <gtest/gtest.h>

#include <algorithm>

#include "scene/render.h"

namespace orlesk {
namespace {

constexpr uint32_t kLight = 0x7F332211, kEnv = 0xA1B2C3D4, kTexel = 0xE5F60718;

// At angle 0 with zoom 100 a vertex v lands at (320 + 100 vx, 240 + 100 vy)
// with depth 1000 + 100 vz, in a 640 x 480 screen whose view is 380 rows.
class LineModes : public ::testing::Test {
 protected:
  std::unique_ptr<Scene> s = makeScene(640, 480);
  void SetUp() override {
    s->zoom = 100.0f;
    s->LightMap.fill(kLight);
    s->EnvMap.fill(kEnv);
    s->Texture.fill(kTexel);
    s->vertexCount = 3;
    s->faceCount = 1;
    s->Faces[0] = {0, 1, 2};
    s->Vertices[2] = {-9.0f, -9.0f, 0.0f};  // corner c plays no part
  }
  std::size_t drawn() const {
    return std::size_t(std::count_if(s->FrameBuffer.begin(), s->FrameBuffer.end(),
                                     [](uint32_t p) { return p != 0; }));
  }
};

TEST_F(LineModes, DrawTheFirstEdgeOnlyWhenBothEndsLieWithinTheView) {
  struct Case {
    const char* name;
    Vertex a, b;
    std::size_t depthTested, plain;  // pixels drawn by modes 9, 11, 12 and by mode 13
    int probeX, probeY;              // a pixel every mode draws
    int32_t probeDepth;
  };
  const Case cases[] = {
      {"inside", {0.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, 10, 10, 320, 240, 1000 * 256},
      {"negative depth is drawn",
       {0.0f, 0.0f, -11.0f},
       {0.1f, 0.0f, -11.0f},
       10,
       10,
       325,
       240,
       -100 * 256},
      // x = 640 is the first cell of the next row.
      {"x at the width", {3.2f, 0.0f, 0.0f}, {3.2f, 0.05f, 0.0f}, 5, 6, 0, 241, 1000 * 256},
      // Row 380 is the first spare row. Its depth cells are never filled and
      // still hold the buffer's initial 0, which only a negative z passes.
      {"y at the view height",
       {0.0f, 1.4f, -11.0f},
       {0.1f, 1.4f, -11.0f},
       10,
       10,
       320,
       380,
       -100 * 256},
      {"y at the view height, behind the spare row's depth",
       {0.0f, 1.4f, 0.0f},
       {0.1f, 1.4f, 0.0f},
       0,
       10,
       320,
       380,
       0},
      {"x past the width", {3.3f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, 0, 0, 0, 0, 0},
      {"negative x", {-3.3f, 0.0f, 0.0f}, {-3.0f, 0.0f, 0.0f}, 0, 0, 0, 0, 0},
      {"y past the view", {0.0f, 1.0f, 0.0f}, {0.0f, 1.5f, 0.0f}, 0, 0, 0, 0, 0},
      {"negative y", {0.0f, -2.5f, 0.0f}, {0.0f, -2.0f, 0.0f}, 0, 0, 0, 0, 0},
  };
  struct Mode {
    int mode;
    uint32_t pixel;
  };
  const Mode modes[] = {{9, kLight & 0x00FFFFFF}, {11, kEnv}, {12, kTexel}, {13, 0x0000FF00}};
  for (const Case& c : cases) {
    for (const Mode& m : modes) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(m.mode));
      s->RenderMode = uint8_t(m.mode);
      s->Vertices[0] = c.a;
      s->Vertices[1] = c.b;
      std::fill(s->FrameBuffer.begin(), s->FrameBuffer.end(), 0u);
      std::fill(s->DepthBuffer.begin(), s->DepthBuffer.end(), 0u);  // as allocated
      renderFrame(*s);
      const std::size_t expected = m.mode == 13 ? c.plain : c.depthTested;
      EXPECT_EQ(drawn(), expected);
      if (expected == 0) continue;
      const std::size_t at = std::size_t(c.probeY) * 640 + std::size_t(c.probeX);
      EXPECT_EQ(s->FrameBuffer[at], m.pixel);
      if (m.mode != 13) {
        EXPECT_EQ(int32_t(s->DepthBuffer[at]), c.probeDepth);
      }
    }
  }
}

}  // namespace
}  // namespace orlesk
