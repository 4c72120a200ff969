/*
 * Draws lines into small cell buffers and checks which cells take the line colour. A pixel is
 * addressed as y * pitch + x, and runs are cut against the first and last cell of the target
 * rather than against the sides of a row, so an x at the pitch shows up in the next row. The last
 * test relies on this cut to draw the same lines in separate bands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "raster/fillers.h"

namespace orlesk::raster {
namespace {

constexpr uint32_t kBackground = 0x5A5A5A5A;

struct LineBuffer {
  int width, rows;
  std::vector<uint32_t> cells;
  LineBuffer(int w, int h) : width(w), rows(h), cells(std::size_t(w) * h, kBackground) {}
  // The target points into cells, so it must not outlive this buffer. firstCell keeps its default
  // here; the band test sets it.
  LineTarget target() { return {cells.data(), width, cells.size()}; }
  std::vector<std::string> coverage() const {
    std::vector<std::string> out;
    for (int y = 0; y < rows; ++y) {
      std::string row;
      for (int x = 0; x < width; ++x) {
        const uint32_t c = cells[std::size_t(y) * width + x];
        // Any value other than the two expected ones becomes '?', so a wrong colour fails the
        // comparison of rows too.
        row += c == kBackground ? '.' : c == kLineColour ? '#' : '?';
      }
      out.push_back(row);
    }
    return out;
  }
};

TEST(PlainLine, DrawsOneRunPerRow) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    std::vector<std::string> rows;
  };
  // In the shallow case 10 columns over two rows give 5 pixels each, and the end at x = 10 stays
  // undrawn. In the last case the cell is 2 * 12 + 12 = 36, which is column 0 of row 3.
  const Case cases[] = {
      {"horizontal: the far end is not drawn",
       2,
       5,
       6,
       5,
       {"............", "............", "............", "............", "............",
        "..####......", "............"}},
      {"horizontal, other way round",
       6,
       5,
       2,
       5,
       {"............", "............", "............", "............", "............",
        "..####......", "............"}},
      {"vertical: both ends drawn",
       4,
       1,
       4,
       6,
       {"............", "....#.......", "....#.......", "....#.......", "....#.......",
        "....#.......", "....#......."}},
      {"shallow: five pixels per row",
       0,
       0,
       10,
       1,
       {"#####.......", ".....#####..", "............", "............", "............",
        "............", "............"}},
      {"one point",
       7,
       3,
       7,
       3,
       {"............", "............", "............", ".......#....", "............",
        "............", "............"}},
      {"a run at the pitch lands on the next row's first pixel",
       12,
       2,
       12,
       2,
       {"............", "............", "............", "#...........", "............",
        "............", "............"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineBuffer b(12, 7);
    drawLine(b.target(), c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(b.coverage(), c.rows);
  }
}

TEST(PlainLine, RunsAreCutAtTheBufferEnds) {
  // Wild ends never write outside the buffer: cells before and after the
  // target stay as they were.
  std::vector<uint32_t> storage(3 * 8 + 16, kBackground);
  // The target is 4 rows of 3 cells at storage[8] to storage[19], with guard cells on both sides.
  const LineTarget t{storage.data() + 8, 3, 3 * 4};
  drawLine(t, -50, -2, 60, 9);
  // This run starts at cell 3 * 3 = 9 and must stop at cell 12, the end of the target.
  drawLine(t, 0, 3, 1000, 3);
  drawRun(t, -7, -100, 0);
  drawLine(t, 2, 100000, 2, 100002);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(storage[i], kBackground) << i;
  for (std::size_t i = 8 + 12; i < storage.size(); ++i) EXPECT_EQ(storage[i], kBackground) << i;
  EXPECT_EQ(storage[8 + 9], kLineColour);  // row 3 was drawn from its first cell
}

TEST(PlainLine, RunsCutToBandsOfCellsTogetherDrawTheWholeLine) {
  LineBuffer whole(12, 7), banded(12, 7);
  const int ends[][4] = {{0, 0, 12, 6}, {12, 2, 12, 2}, {3, 6, 9, 0}, {11, 1, 0, 5}};
  for (const auto& e : ends) {
    drawLine(whole.target(), e[0], e[1], e[2], e[3]);
    for (std::size_t first : {0, 24, 48, 72}) {
      LineTarget band = banded.target();
      band.firstCell = first;
      // cells is an end index, not a length, so it moves along with firstCell. The buffer has 84
      // cells: the last band starts at 72 and is limited to 84 instead of 96.
      band.cells = std::min<std::size_t>(first + 24, band.cells);
      drawLine(band, e[0], e[1], e[2], e[3]);
    }
  }
  EXPECT_EQ(whole.coverage(), banded.coverage());
}

}  // namespace
}  // namespace orlesk::raster
