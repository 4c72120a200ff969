// The box the frame draws around the selected profile's block.
#include <gtest/gtest.h>

#include "scene/render.h"

namespace orlesk {
namespace {

constexpr uint32_t kGreen = 0x0000FF00;

class Outline : public ::testing::Test {
 protected:
  std::unique_ptr<Scene> scene = makeScene(640, 480);
  Scene& s = *scene;
  // Block vertices spread over the rectangle (x0, y0) .. (x1, y1).
  void placeBlock(uint32_t first, uint32_t count, float x0, float y0, float x1, float y1) {
    for (uint32_t i = 0; i < count; ++i) {
      const float t = float(i) / float(count - 1);
      s.TransformedVertices[first + i] = {x0 + (x1 - x0) * t, y0 + (y1 - y0) * (1 - t), 5.0f};
    }
  }
  std::vector<std::pair<int, int>> drawn() const {
    std::vector<std::pair<int, int>> out;
    for (std::size_t i = 0; i < s.FrameBuffer.size(); ++i)
      if (s.FrameBuffer[i] == kGreen) out.push_back({int(i % 640), int(i / 640)});
    return out;
  }
  uint32_t at(int x, int y) const { return s.FrameBuffer[std::size_t(y) * 640 + x]; }
};

TEST_F(Outline, OnePixelTopAndBottomThreePixelSides) {
  s.MeshSource = MeshSource::Revolved;
  s.selectedProfile = 1;
  placeBlock(0, 576, 500, 400, 600, 450);              // profile 0: not outlined
  placeBlock(576, 576, 100.4f, 50.5f, 200.6f, 80.2f);  // rounds to 100, 50 .. 201, 80
  editorOutline(s);
  for (int x = 98; x <= 205; ++x) {
    EXPECT_EQ(at(x, 50) == kGreen, x >= 100 && x <= 203) << x;
    EXPECT_EQ(at(x, 80) == kGreen, x >= 100 && x <= 203) << x;
  }
  for (int y = 51; y < 80; ++y)
    for (int x = 98; x <= 205; ++x) {
      const bool side = (x >= 100 && x <= 102) || (x >= 201 && x <= 203);
      ASSERT_EQ(at(x, y) == kGreen, side) << x << "," << y;
    }
  EXPECT_NE(at(100, 49), kGreen);
  EXPECT_NE(at(100, 81), kGreen);
}

struct BlockCase {
  uint8_t source, profile;
  uint32_t blockSize, first, count;
};

TEST_F(Outline, TheSelectedBlockOfEachSource) {
  const BlockCase cases[] = {
      {3, 0, 99, 0, 576},    {3, 1, 99, 576, 576}, {4, 0, 552, 0, 552},
      {4, 1, 552, 552, 552}, {5, 0, 552, 0, 552},  {5, 1, 552, 552, 576},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << int(c.source) << " profile " << int(c.profile));
    std::fill(s.FrameBuffer.begin(), s.FrameBuffer.end(), 0u);
    for (uint32_t i = 0; i < 1200; ++i) s.TransformedVertices[i] = {60, 75, 0};
    // The block's first and last vertex span the box; one past each end lies far out.
    s.TransformedVertices[c.first] = {50, 60, 0};
    s.TransformedVertices[c.first + c.count - 1] = {70, 90, 0};
    if (c.first > 0) s.TransformedVertices[c.first - 1] = {600, 400, 0};
    s.TransformedVertices[c.first + c.count] = {10, 10, 0};
    s.MeshSource = MeshSource(c.source);
    s.selectedProfile = c.profile;
    s.profileBlockSize = c.blockSize;
    editorOutline(s);
    EXPECT_EQ(at(50, 60), kGreen);
    EXPECT_EQ(at(72, 90), kGreen);
    EXPECT_NE(at(73, 90), kGreen);
    EXPECT_NE(at(49, 60), kGreen);
  }
}

// Clamped to the frame: the right sides end in the row's last column and the
// bottom may reach into the spare rows; a block wholly outside draws nothing.
TEST_F(Outline, ClampedIntoTheBufferOrNotDrawnAtAll) {
  s.MeshSource = MeshSource::Revolved;
  placeBlock(0, 576, -50, -70, 2000, 3000);
  editorOutline(s);
  EXPECT_EQ(at(1, 1), kGreen);
  EXPECT_EQ(at(639, 1), kGreen);
  EXPECT_EQ(at(637, 477), kGreen);
  EXPECT_EQ(at(3, 477), kGreen);
  EXPECT_NE(at(1, 478), kGreen);

  struct Far {
    float x0, y0, x1, y1;
  };
  for (const Far& f : {Far{-900, 10, -300, 200}, Far{700, 10, 5000, 200}, Far{10, -500, 200, -2},
                       Far{10, 490, 200, 30000}, Far{-1e30f, -1e30f, -1e29f, -1e29f}}) {
    std::fill(s.FrameBuffer.begin(), s.FrameBuffer.end(), 0u);
    placeBlock(0, 576, f.x0, f.y0, f.x1, f.y1);
    editorOutline(s);
    EXPECT_TRUE(drawn().empty()) << f.x0 << "," << f.y0;
  }
}

TEST_F(Outline, RenderFrameDrawsItOverTheFacesForProfileSourcesOnly) {
  s.vertexCount = 0;
  s.faceCount = 0;
  s.RenderMode = 1;
  s.TransformedVertices[0] = {20, 20, 0};
  s.MeshSource = MeshSource::Tetrahedron;
  renderFrame(s);
  EXPECT_TRUE(drawn().empty());
  // With no faces the frame is cleared and the outline is still drawn.
  s.MeshSource = MeshSource::Revolved;
  renderFrame(s);
  EXPECT_FALSE(drawn().empty());
}

}  // namespace
}  // namespace orlesk
