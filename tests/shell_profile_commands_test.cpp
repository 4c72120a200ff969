// The profile editor driven through the window procedure and the frame loop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "profile/profile.h"
#include "shell_test_app.h"

// Every allocation of the test program, counted, so that a drag can be seen
// to make none.
namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

// Kept out of line, so that the compiler never sees a new expression's
// pointer reach free() and warns of a mismatch that is not one.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace orlesk::shell {
namespace {

// 640 x 480: the panel's top-left corner is client (240, 10).
constexpr int kLeft = 240, kTop = 10;
constexpr uint32_t kSentinel = 0xA5A5A5A5;

class ProfileCommands : public AppCommands {
 protected:
  ProfileCommands() : AppCommands("cube.3ds", 5) {}
  void toSource(int source) {
    while (int(s().MeshSource) != source) key(vk::F2);
  }
  // A client point on panel pixel (px, py) whose id is `id`.
  bool findPixel(uint32_t id, int& x, int& y) {
    for (int py = 0; py < kPanelSize; ++py)
      for (int px = 0; px < kPanelSize; ++px)
        if (panelPointAt(s(), px, py) == id) {
          x = kLeft + px, y = kTop + py;
          return true;
        }
    return false;
  }
  std::vector<Vertex> vertices() {
    return {s().Vertices.begin(), s().Vertices.begin() + s().vertexCount};
  }
};

bool sameVertices(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
  return true;
}

TEST_F(ProfileCommands, F2BuildsEachObjectAndTheWindowShowsThePanel) {
  const struct {
    int source;
    uint16_t vertices, faces;
  } sources[] = {{3, 1152, 2208}, {4, 1104, 2064}, {5, 1128, 2160}};
  for (const auto& c : sources) {
    toSource(c.source);
    EXPECT_EQ(s().vertexCount, c.vertices);
    EXPECT_EQ(s().faceCount, c.faces);
    EXPECT_EQ(s().curvePointCount, 48u);
  }
  app.frame();
  const ClientImage& image = app.client();
  auto client = [&](int x, int y) { return image.pixels[std::size_t(y) * image.width + x]; };
  for (int py : {0, 123, 399})
    for (int px : {0, 77, 399})
      EXPECT_EQ(client(kLeft + px, kTop + py), s().PanelBuffer[py * kPanelSize + px] & 0xFFFFFF);
  // The view is squeezed into the left 240 columns: column 239 shows frame column 637.
  const Cells frame = s().FrameBuffer;
  EXPECT_EQ(client(239, 30), frame[637] & 0xFFFFFF);
  toSource(0);
  app.frame();
  EXPECT_EQ(client(639, 30), s().FrameBuffer[639] & 0xFFFFFF);
  EXPECT_EQ(client(kLeft + 10, kTop + 100), s().FrameBuffer[(70 + 4) * 640 + 250] & 0xFFFFFF)
      << "the full-width view covers the panel's place again";
}

TEST_F(ProfileCommands, F9FlipsTheProfileOnlyForTheProfileSources) {
  for (int source = 0; source < 3; ++source) {
    toSource(source);
    const auto before = vertices();
    const auto panel = s().PanelBuffer;
    key(vk::F9);
    EXPECT_EQ(s().selectedProfile, 0);
    EXPECT_TRUE(sameVertices(vertices(), before));
    EXPECT_EQ(s().PanelBuffer, panel);
  }
  toSource(4);
  s().profileParams[1] = {40, 0, 0};  // set without a rebuild: F9 rebuilds
  const auto before = vertices();
  key(vk::F9);
  EXPECT_EQ(s().selectedProfile, 1);
  EXPECT_FALSE(sameVertices(vertices(), before));
  key(vk::F9);
  EXPECT_EQ(s().selectedProfile, 0);
}

TEST_F(ProfileCommands, PressPicksMarksAndLinesButNotTheBackground) {
  toSource(3);
  int x = 0, y = 0;
  ASSERT_TRUE(findPixel(kNoPoint, x, y));
  mouse(MessageKind::LeftDown, x, y);
  EXPECT_EQ(s().pointDragActive, 0u);
  EXPECT_EQ(s().paramDragActive, 0);
  ASSERT_TRUE(findPixel(5, x, y));  // a mark
  mouse(MessageKind::LeftDown, x, y);
  EXPECT_EQ(s().pointDragActive, 1u);
  EXPECT_EQ(s().selectedPoint, 5u);
  mouse(MessageKind::LeftUp, x, y);
  // The axis line's pixels carry id 0: the press picks control point 0.
  s().axisPoints = {(200u << 16) | 100u, (200u << 16) | 300u};
  redrawPanel(s());
  ASSERT_EQ(panelPointAt(s(), 200, 200), 0u);
  mouse(MessageKind::LeftDown, kLeft + 200, kTop + 200);
  EXPECT_EQ(s().selectedPoint, 0u);
  mouse(MessageKind::MouseMove, kLeft + 150, kTop + 160);
  EXPECT_EQ(s().controlPoints[0], (160u << 16) | 150u);
  EXPECT_EQ(panelPointAt(s(), 149, 160), 0u) << "the mark moved with the point";
  EXPECT_EQ(s().PanelBuffer[160 * kPanelSize + 145], 0x00FF0000u);
  mouse(MessageKind::LeftUp, kLeft + 150, kTop + 160);
  EXPECT_EQ(s().pointDragActive, 0u);
}

// Left of or above the panel the point stays, yet the object is rebuilt;
// after F2 has left the profile sources the drag builds the revolved object.
TEST_F(ProfileCommands, DragOutsideThePanelKeepsThePointAndStillRebuilds) {
  toSource(5);
  int x = 0, y = 0;
  ASSERT_TRUE(findPixel(kAxisPointB, x, y));
  mouse(MessageKind::LeftDown, x, y);
  ASSERT_EQ(s().selectedPoint, kAxisPointB);
  mouse(MessageKind::MouseMove, kLeft + 60, kTop + 390);
  EXPECT_EQ(s().axisPoints[1], (390u << 16) | 60u);
  mouse(MessageKind::MouseMove, kLeft - 1, kTop + 100);
  mouse(MessageKind::MouseMove, kLeft + 100, kTop - 1);
  EXPECT_EQ(s().axisPoints[1], (390u << 16) | 60u);
  toSource(0);
  EXPECT_EQ(s().vertexCount, 8);
  mouse(MessageKind::MouseMove, 10, 10);
  EXPECT_EQ(s().MeshSource, MeshSource::File);
  EXPECT_EQ(s().vertexCount, 1152);
  EXPECT_EQ(s().faceCount, 2208);
}

TEST_F(ProfileCommands, AngleDragRebuildsTheObject) {
  toSource(3);
  const auto before = vertices();
  mouse(MessageKind::LeftDown, 100, 300);  // outside the panel
  mouse(MessageKind::MouseMove, 300, 158);
  EXPECT_EQ(s().profileParams[0][0], 44u);
  EXPECT_EQ(s().profileParams[0][1], 128u);
  EXPECT_EQ(s().profileParams[0][2], 0u);
  EXPECT_FALSE(sameVertices(vertices(), before));
  key(vk::F9);
  mouse(MessageKind::MouseMove, -3, 20);  // 16-bit: -3 & 255 and (20 - 30) & 255
  EXPECT_EQ(s().profileParams[1][0], 253u);
  EXPECT_EQ(s().profileParams[1][1], 246u);
  EXPECT_EQ(s().profileParams[0][0], 44u);
}

// A drag step redraws the panel and rebuilds the object, normals included,
// in storage the program already has.
TEST_F(ProfileCommands, DragStepsAllocateNothing) {
  toSource(5);
  int x = 0, y = 0;
  ASSERT_TRUE(findPixel(3, x, y));
  mouse(MessageKind::LeftDown, x, y);
  ASSERT_EQ(s().selectedPoint, 3);
  const std::size_t before = allocations;
  for (int step = 0; step < 20; ++step) mouse(MessageKind::MouseMove, x + step, y + step / 2);
  EXPECT_EQ(allocations - before, 0u) << "point drag";
  mouse(MessageKind::LeftUp, x, y);
  mouse(MessageKind::LeftDown, 100, 300);  // outside the panel: the angle drag
  const std::size_t angle = allocations;
  for (int step = 0; step < 20; ++step) mouse(MessageKind::MouseMove, 100 + step, 200 + step);
  EXPECT_EQ(allocations - angle, 0u) << "angle drag";
  EXPECT_EQ(s().faceCount, 2160);  // still the tube and revolved object
}

// Tab builds the light and environment maps again on the helper threads:
// in the scene's own storage, as an allocation there would stay with
// whichever helper made it.
TEST(NewLights, AllocateNothing) {
  SampleApp sample;
  ASSERT_TRUE(sample.start("cube.3ds", 9, 4));
  const uint32_t centre = sample.app.scene().EnvMap[256 * kMapSize + 256];
  const std::size_t before = allocations;
  for (int press = 0; press < 8; ++press)
    sample.app.windowProcedure({MessageKind::KeyDown, vk::Tab, 0, 0});
  EXPECT_EQ(allocations - before, 0u);
  EXPECT_NE(sample.app.scene().EnvMap[256 * kMapSize + 256], centre);  // the lights moved
}

// Pointer positions along every edge of the window and of the panel, and far
// beyond them: every stored position stays within the panel and nothing
// outside the panel's 400 rows is drawn.
TEST_F(ProfileCommands, DragAlongEveryEdgeStaysInsideThePanel) {
  toSource(4);
  for (std::size_t i = kPanelSize * kPanelSize; i < s().PanelBuffer.size(); ++i)
    s().PanelBuffer[i] = kSentinel;
  std::vector<std::pair<int, int>> path;
  for (int y : {-32768, -40, 0, kTop - 1, kTop, 409, 410, 2000, 32767})
    for (int x = -60; x <= 700; x += 19) path.push_back({x, y});
  for (int x : {-32768, -40, 0, kLeft - 1, kLeft, 639, 640, 2000, 32767})
    for (int y = -60; y <= 500; y += 19) path.push_back({x, y});
  auto inside = [](uint32_t p) { return (p & 0xFFFF) < 400 && (p >> 16) < 400; };
  for (uint32_t id : {2u, kAxisPointA}) {
    int x = 0, y = 0;
    ASSERT_TRUE(findPixel(id, x, y)) << id;
    mouse(MessageKind::LeftDown, x, y);
    ASSERT_EQ(s().selectedPoint, id);
    for (auto [px, py] : path) {
      mouse(MessageKind::MouseMove, px, py);
      for (uint32_t p : s().controlPoints) ASSERT_TRUE(inside(p)) << px << "," << py;
      for (uint32_t p : s().axisPoints) ASSERT_TRUE(inside(p)) << px << "," << py;
    }
    mouse(MessageKind::LeftUp, 0, 0);
  }
  EXPECT_EQ(s().axisPoints[0], (399u << 16) | 399u) << "the last move held it at the corner";
  for (std::size_t i = kPanelSize * kPanelSize; i < s().PanelBuffer.size(); ++i)
    ASSERT_EQ(s().PanelBuffer[i], kSentinel) << i;
  app.frame();
}

}  // namespace
}  // namespace orlesk::shell
