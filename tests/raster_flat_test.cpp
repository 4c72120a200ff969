/*
 * Draws single-colour triangles into small targets and compares the covered cells, colours and
 * depths with fixed expected values. The local helper passes one z for all three corners, so a
 * covered cell must hold z * 256; the row test calls the filler directly because it needs a z that
 * varies. Shared edges are checked by adding up the coverage of faces drawn into separate targets,
 * and the depth rule by drawing one face twice into the same target.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "raster_support.h"

namespace orlesk::raster::filler_tests {
namespace {

// The default colour has a top byte of 0, so the 0xFF read back in that byte has to come from the
// filler.
void flat(TestTarget& t, std::array<ScreenPoint, 3> p, int16_t z = 0,
          uint32_t colour = 0x00336699) {
  fillFlatTriangle(p[0], p[1], p[2], z, z, z, colour, t.target());
}

TEST(FlatTriangle, CoversRowsTopToBottomExclusiveAndColumnsLeftToRightExclusive) {
  struct Case {
    const char* name;
    std::array<ScreenPoint, 3> p;
    std::vector<std::string> rows;
  };
  // Both windings must give this same picture. Row 1 is empty because the two edges leave the top
  // corner at the same x. Row 6 starts at column 2 although the exact edge is at 1 + 5 * 0.4 = 3:
  // with 8 fraction bits the slope 1024 / 10 truncates to 102, and 256 + 5 * 102 = 766 is just
  // below 3 * 256.
  const std::vector<std::string> kGeneral = {
      "................", "................", ".###............", ".######.........",
      "..########......", "..###########...", "..#########.....", "...#######......",
      "...######.......", "....###.........", "....##..........", "................"};
  // In the first case row y covers x from 0 up to but not including 8 - y, so row 7 has one pixel
  // and row 8 none. Past the right edge the span is cut at column 16: row 4 would end at 16 and is
  // still full, row 5 ends at 15 and loses its last column.
  const Case cases[] = {
      {"two corners on the top row",
       {pt(0, 0), pt(8, 0), pt(0, 8)},
       {"########........", "#######.........", "######..........", "#####...........",
        "####............", "###.............", "##..............", "#...............",
        "................", "................", "................", "................"}},
      {"single top corner: its row is empty",
       {pt(4, 0), pt(0, 4), pt(8, 4)},
       {"................", "...##...........", "..####..........", ".######.........",
        "................", "................", "................", "................",
        "................", "................", "................", "................"}},
      {"middle corner on the right", {pt(1, 1), pt(13, 5), pt(5, 11)}, kGeneral},
      {"the other winding", {pt(1, 1), pt(5, 11), pt(13, 5)}, kGeneral},
      {"past the left edge",
       {pt(-4, 0), pt(4, 0), pt(-4, 8)},
       {"####............", "###.............", "##..............", "#...............",
        "................", "................", "................", "................",
        "................", "................", "................", "................"}},
      {"past the right edge, no wrap into the next row",
       {pt(10, 0), pt(20, 0), pt(10, 10)},
       {"..........######", "..........######", "..........######", "..........######",
        "..........######", "..........#####.", "..........####..", "..........###...",
        "..........##....", "..........#.....", "................", "................"}},
      {"rows from the view height on are spare storage",
       {pt(0, 8), pt(8, 8), pt(0, 16)},
       {"................", "................", "................", "................",
        "................", "................", "................", "................",
        "########........", "#######.........", "######..........", "#####..........."}},
      {"three corners on one row",
       {pt(0, 3), pt(9, 3), pt(5, 3)},
       std::vector<std::string>(12, "................")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTarget t;
    flat(t, c.p, 32767);  // the farthest z still passes a cleared buffer
    EXPECT_EQ(t.coverage(), c.rows);
    EXPECT_TRUE(t.spareRowsUntouched());
    for (int y = 0; y < t.viewHeight; ++y) {
      for (int x = 0; x < t.width; ++x) {
        if (c.rows[y][x] == '#') {
          ASSERT_EQ(t.pixel(x, y), 0xFF336699u);  // fourth byte forced to 0xFF
          ASSERT_EQ(t.depthAt(x, y), 32767 * 256);
        }
      }
    }
  }
}

TEST(FlatTriangle, FacesSharingEdgesNeitherOverlapNorLeaveGaps) {
  using Face = std::array<ScreenPoint, 3>;
  struct Case {
    const char* name;
    std::vector<Face> faces;  // together a convex polygon
  };
  const ScreenPoint centre = pt(8, 6);
  // Each of these corners lies outside the 16 by 12 view, so each face of the fan has to be
  // clipped.
  const ScreenPoint ring[] = {pt(8, -4), pt(17, 1), pt(18, 11), pt(8, 15), pt(-2, 10), pt(-1, 0)};
  std::vector<Face> fan;
  // The modulo closes the ring: the last face joins ring[5] to ring[0].
  for (int i = 0; i < 6; ++i) fan.push_back({centre, ring[i], ring[(i + 1) % 6]});
  const Case cases[] = {
      {"quad split on its diagonal",
       {{pt(0, 0), pt(12, 2), pt(15, 10)}, {pt(0, 0), pt(15, 10), pt(3, 11)}}},
      {"rectangle split corner to corner",
       {{pt(2, 1), pt(14, 1), pt(14, 9)}, {pt(2, 1), pt(14, 9), pt(2, 9)}}},
      {"fan around a centre, crossing every edge of the view", fan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> count(16 * 12, 0);
    for (const Face& f : c.faces) {
      // A new target for each face is essential. In a shared one the second face, at equal depth,
      // would fail the depth test on overlapping pixels and the overlap would go unseen.
      TestTarget t;
      flat(t, f);
      addCoverage(t, count);
    }
    EXPECT_GT(expectNoOverlapOrGap(count, 16, 12), 20);
  }
}

// One row: the triangle left, right, (left.x, 1) covers row 0 only.
TEST(FlatTriangle, DepthAlongARowStartsAtTheUnclippedValue) {
  // The long edge is vertical at xLong and the other corner sits at xShort on row 0. first and
  // count give the visible span after clipping; zFirst is the depth at its first pixel and dz the
  // step per pixel, both in 1/256 units.
  struct Case {
    const char* name;
    int xLong, zLong, xShort, zShort;
    int first, count;
    int32_t zFirst, dz;
  };
  // In the last two cases the left end is 5 * 256 = 1280 and the step is -8 * 256 / 7 = -292.6,
  // truncated to -292. Swapping which side holds the long edge must not change either number.
  const Case cases[] = {
      // n = 33, dz = -32512 / 33 truncated toward zero; the clip advances 8 steps
      {"from left of the view to right of it", -8, 100, 25, -27, 0, 16, 25600 - 8 * 985, -985},
      {"a group of four and three single pixels", 3, 5, 10, -3, 3, 7, 1280, -292},
      {"long edge on the right", 10, -3, 3, 5, 3, 7, 1280, -292},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTarget t;
    fillFlatTriangle(pt(c.xLong, 0), pt(c.xShort, 0), pt(c.xLong, 1), int16_t(c.zLong),
                     int16_t(c.zShort), int16_t(c.zLong), 0, t.target());
    for (int x = 0; x < t.width; ++x) {
      if (x >= c.first && x < c.first + c.count) {
        EXPECT_EQ(t.depthAt(x, 0), c.zFirst + (x - c.first) * c.dz) << x;
      } else {
        EXPECT_EQ(t.pixel(x, 0), kBackground) << x;
      }
    }
    EXPECT_EQ(t.coverage()[1], "................");
  }
}

TEST(FlatTriangle, OnlyAStrictlyNearerPixelReplacesTheStoredOne) {
  const std::array<ScreenPoint, 3> face = {pt(1, 1), pt(13, 5), pt(5, 11)};
  struct Case {
    int16_t secondZ;
    uint32_t expected;
  };
  // The stored depth after the first face is 10 * 256 = 2560. A second z of 9 gives 2304 and
  // replaces it; 10 ties and 11 is farther, so the first colour stays.
  const Case cases[] = {{9, 0xFF0000BB}, {10, 0xFF0000AA}, {11, 0xFF0000AA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondZ);
    TestTarget t;
    flat(t, face, 10, 0xAA);
    flat(t, face, c.secondZ, 0xBB);
    int drawn = 0;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 16; ++x) {
        if (t.pixel(x, y) == kBackground) continue;
        ++drawn;
        ASSERT_EQ(t.pixel(x, y), c.expected);
        ASSERT_EQ(t.depthAt(x, y), std::min<int>(10, c.secondZ) * 256);
      }
    }
    // The face is the one pictured in kGeneral, whose rows add up to 3 + 6 + 8 + 11 + 9 + 7 + 6 +
    // 3 + 2 = 55.
    EXPECT_EQ(drawn, 55);
  }
}

}  // namespace
}  // namespace orlesk::raster::filler_tests
