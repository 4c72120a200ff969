// The panel image, its marks and ids, and the evaluated curve.
#include <gtest/gtest.h>

#include <cmath>

#include "profile/profile.h"

namespace orlesk {
namespace {

uint32_t pack(uint32_t x, uint32_t y) { return (y << 16) | x; }

class Panel : public ::testing::Test {
 protected:
  std::unique_ptr<Scene> scene = makeScene(640, 480);
  Scene& s = *scene;
  uint32_t at(int x, int y) const { return s.PanelBuffer[std::size_t(y) * kPanelSize + x]; }
  void SetUp() override {
    // Control points well apart, so each mark stands alone.
    const uint32_t xy[8][2] = {{100, 100}, {200, 60},  {300, 100}, {350, 200},
                               {60, 250},  {120, 380}, {250, 300}, {330, 340}};
    for (int i = 0; i < 8; ++i) s.controlPoints[i] = pack(xy[i][0], xy[i][1]);
  }
};

TEST_F(Panel, CurveEndsOnTheLastControlPointsAndLeavesEntry48Zero) {
  for (uint16_t seed : {1, 77, 4242}) {
    s.timestampCounter = {true, seed};
    initControlPoints(s);
    s.profileCurve[48] = {0, 0, 0};
    redrawPanel(s);
    ASSERT_EQ(s.curvePointCount, 48u);
    for (int end : {3, 7}) {
      const Vector& p = s.profileCurve[end == 3 ? 23 : 47];
      EXPECT_EQ(p.x, float(s.controlPoints[end] & 0xFFFF)) << seed;
      EXPECT_EQ(p.y, float(s.controlPoints[end] >> 16)) << seed;
      EXPECT_EQ(p.z, 0.0f);
    }
    EXPECT_EQ(s.profileCurve[48].x, 0.0f);
    EXPECT_EQ(s.profileCurve[48].y, 0.0f);
    EXPECT_EQ(s.profileCurve[48].z, 0.0f);
    // Every point is plotted as a dot at its rounded position.
    for (uint32_t i = 0; i < 48; ++i) {
      const Vector& p = s.profileCurve[i];
      EXPECT_EQ(at(int(std::nearbyint(p.x)), int(std::nearbyint(p.y))), kCurvePixel) << i;
    }
  }
}

TEST_F(Panel, FirstPointOfTheSegmentIsOneStepIn) {
  // A straight segment from (0, 0) to (240, 0) with evenly spaced handles:
  // the points are t * 240, t = k/24 for k = 1 to 24.
  s.curvePointCount = 0;
  evalBezierSegment(s, {0, 0, 0}, {80, 0, 0}, {160, 0, 0}, {240, 0, 0});
  EXPECT_EQ(s.curvePointCount, 24u);
  EXPECT_NEAR(s.profileCurve[0].x, 10.0f, 1e-4f);
  EXPECT_NEAR(s.profileCurve[11].x, 120.0f, 1e-3f);
  EXPECT_EQ(s.profileCurve[23].x, 240.0f);
}

TEST_F(Panel, MarksSitLeftOfTheirPointAndAreClampedToTheEdges) {
  s.controlPoints[1] = pack(2, 398);
  redrawPanel(s);
  const uint32_t mark0 = 0x00FF0000;  // id 0, red
  for (int y = 96; y <= 104; ++y)
    for (int x = 93; x <= 101; ++x) {
      const bool in = x >= 95 && x <= 99 && y >= 98 && y <= 102;
      EXPECT_EQ(at(x, y) == mark0, in) << x << "," << y;
    }
  // (2, 398) is drawn as if at (5, 395): columns 0 to 4, rows 393 to 397.
  const uint32_t mark1 = 0x01FF0000;
  EXPECT_EQ(at(0, 393), mark1);
  EXPECT_EQ(at(4, 397), mark1);
  EXPECT_NE(at(0, 392), mark1);
  EXPECT_NE(at(0, 398), mark1);
  EXPECT_NE(at(5, 395), mark1);
  // Axis points are cyan with their ids; the background is 0xFF1F1F1F.
  EXPECT_EQ(at(10, 15), (kAxisPointA << 24) | 0x0000FFFFu);
  EXPECT_EQ(at(25, 30), (kAxisPointB << 24) | 0x0000FFFFu);
  EXPECT_EQ(at(399, 0), kPanelBackground);
  EXPECT_EQ(panelPointAt(s, 399, 0), kNoPoint);
}

TEST_F(Panel, LinesAndDotsCarryIdZeroAndDrawOverMarks) {
  redrawPanel(s);
  // The handle from point 0 (100, 100) to point 1 (200, 60) and the axis line.
  EXPECT_EQ(at(150, 80), 0x0000FF00u);
  EXPECT_EQ(at(20, 20), 0x0000FF00u);
  EXPECT_EQ(panelPointAt(s, 150, 80), 0u);
  // A dot that falls on a mark replaces it.
  s.controlPoints[0] = pack(100, 100);
  s.controlPoints[1] = pack(95, 100);
  s.controlPoints[2] = pack(95, 100);
  s.controlPoints[3] = pack(96, 100);
  redrawPanel(s);
  EXPECT_EQ(at(96, 100), kCurvePixel);
  EXPECT_EQ(panelPointAt(s, 96, 100), 0u);
}

TEST_F(Panel, RedrawLeavesTheStorageAfterThePanelAlone) {
  for (std::size_t i = kPanelSize * kPanelSize; i < s.PanelBuffer.size(); ++i)
    s.PanelBuffer[i] = 0xABCDEF01u;
  for (uint32_t x : {0u, 399u})
    for (uint32_t y : {0u, 399u}) {
      for (uint32_t& p : s.controlPoints) p = pack(x, y);
      s.axisPoints = {pack(399 - x, 399 - y), pack(x, y)};
      redrawPanel(s);
    }
  for (std::size_t i = kPanelSize * kPanelSize; i < s.PanelBuffer.size(); ++i)
    ASSERT_EQ(s.PanelBuffer[i], 0xABCDEF01u) << i;
}

}  // namespace
}  // namespace orlesk
