// The comparison bench: llvmpipe drawing the program's triangles, the plot
// of the figures, and the options that go with them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "glcompare/llvmpipe.h"
#include "program_run.h"
#include "raster/fillers.h"
#include "raster/fixed_point.h"
#include "shell/bench.h"
#include "shell/plot.h"
#include "shell/png_writer.h"

namespace orlesk::shell {
namespace {

namespace fs = std::filesystem;

std::pair<std::string, int> run(const std::string& args, std::string* errors = nullptr) {
  const fs::path err = fs::temp_directory_path() / ("orlesk_cmp_err_" + std::to_string(getpid()));
  auto result =
      orlesk::test::runCapturing("'" ORLESK_BINARY "' " + args + " 2>'" + err.string() + "'");
  if (errors) *errors = orlesk::test::readWhole(err);
  fs::remove(err);
  return result;
}

// Distance from pixel (px, py) to the segment a-b.
double toSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, length = dx * dx + dy * dy;
  const double t =
      length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0;
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

TEST(GlCompare, FlatCoverageAgreesExceptOnEdges) {
#ifndef ORLESK_GLCOMPARE_BUILT
  GTEST_SKIP() << "built without Mesa's EGL";
#endif
#ifdef ORLESK_SANITIZED
  // Compiling these faces' shader, llvmpipe's JIT frees with a deallocator
  // that does not match its allocator; the sanitizer stops there.
  GTEST_SKIP() << "llvmpipe's JIT fails the sanitizer's allocator check";
#endif
  constexpr int kW = 64, kH = 48;
  // Corners, in both fill rules' sensitive places: horizontal and vertical
  // edges, a sliver, a face of one row, and overlapping faces in order.
  const std::vector<glcompare::Triangle> triangles = {
      {{4, 30, 10}, {3, 8, 25}, {500, 500, 500}, 0x00FF0000},
      {{40, 60, 40}, {4, 4, 20}, {400, 400, 400}, 0x0000FF00},
      {{33, 62, 47}, {24, 47, 46}, {600, 600, 600}, 0x000000FF},
      {{2, 30, 3}, {40, 41, 46}, {700, 700, 700}, 0x00FFFF00},
      {{20, 24, 36}, {30, 30, 31}, {800, 800, 800}, 0x0000FFFF},
      {{10, 26, 18}, {12, 14, 22}, {300, 300, 300}, 0x00FF00FF},
  };
  std::vector<uint32_t> frame(std::size_t(kW) * (kH + 4), 0),
      depth(frame.size(), raster::kFixedDepthClear);
  const raster::Target target{frame.data(), depth.data(), kW, kH};
  for (const auto& t : triangles)
    raster::fillFlatTriangle(raster::makeScreenPoint(int16_t(t.x[0]), int16_t(t.y[0])),
                             raster::makeScreenPoint(int16_t(t.x[1]), int16_t(t.y[1])),
                             raster::makeScreenPoint(int16_t(t.x[2]), int16_t(t.y[2])),
                             int16_t(t.z[0]), int16_t(t.z[1]), int16_t(t.z[2]), t.colour, target);
  std::vector<uint32_t> picture;
  std::string error;
  ASSERT_TRUE(glcompare::drawFlat(kW, kH, triangles, picture, &error)) << error;

  int covered = 0, differ = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool mine = frame[std::size_t(y) * kW + x] != 0;
      const bool theirs = picture[std::size_t(y) * kW + x] != 0;
      covered += theirs;
      if (mine == theirs) continue;
      ++differ;
      double nearest = 1e9;
      for (const auto& t : triangles)
        for (int i = 0; i < 3; ++i)
          nearest = std::min(nearest,
                             toSegment(x, y, t.x[i], t.y[i], t.x[(i + 1) % 3], t.y[(i + 1) % 3]));
      EXPECT_LE(nearest, 1.0) << "pixel " << x << "," << y << (mine ? " only mine" : " only GL");
    }
  EXPECT_GT(covered, 600);  // the read-back is a picture, not an empty buffer
  EXPECT_LT(differ, covered / 10);
  // Inside the faces both sides agree on which face is in front.
  EXPECT_EQ(picture[std::size_t(10) * kW + 12], 0x00FF0000u);
  EXPECT_EQ(picture[std::size_t(15) * kW + 16], 0x00FF00FFu);
  EXPECT_EQ(picture[std::size_t(8) * kW + 45], 0x0000FF00u);
}

TEST(GlCompare, AgainstPrintsARowPerModeAndThreadCount) {
#ifndef ORLESK_GLCOMPARE_BUILT
  GTEST_SKIP() << "built without Mesa's EGL";
#endif
  std::string errors;
  const auto [out, code] =
      run("--bench --against llvmpipe --csv --screen 640x480 --frames 3 --runs 1 --threads 2 "
          "--modes 1,2,3,4,5,13 '" ORLESK_SOURCE_DIR "/samples/cube.3ds'",
          &errors);
  ASSERT_EQ(code, 0) << errors;
  std::istringstream lines(out);
  std::string header, row;
  std::getline(lines, header);
  EXPECT_EQ(header.rfind("mode,name,threads,orlesk_ms,llvmpipe_ms,ratio,", 0), 0u) << header;
  int rows = 0;
  while (std::getline(lines, row)) {
    ++rows;
    std::vector<std::string> cells;
    std::istringstream in(row);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    if (row.back() == ',') cells.emplace_back();
    ASSERT_GE(cells.size(), 13u) << row;
    EXPECT_EQ(cells[2], "2") << row;
    // Bump mapping has no counterpart: its llvmpipe cells stay empty.
    EXPECT_EQ(cells[4].empty(), cells[0] == "4") << row;
    if (cells[0] != "4") {
      EXPECT_GT(std::stod(cells[5]), 0) << row;
    }
    if (cells[0] == "1") {
      EXPECT_LT(std::stod(cells[12]), 5.0) << row;  // coverage, in %
    }
  }
  EXPECT_EQ(rows, 6);
}

TEST(Plot, CurvesLieWhereTheFiguresSay) {
  Plot plot;
  plot.caption[0] = "caption";
  PlotSeries a{"A", plotColour(0), false, {{1000, 2}, {4000, 5}, {16000, 9.5}}};
  PlotSeries b{"B", plotColour(1), true, {{1000, 1}, {4000, 8}, {16000, 4}}};
  plot.panels[0].series = {a, b};
  plot.panels[1].series = {PlotSeries{"A", plotColour(0), false, {{1, 40}, {2, 20}, {4, 10}}}};
  LabelRenderer label;
  const Result opened = label.open();
  ASSERT_TRUE(opened) << opened.error;
  ClientImage image;
  drawPlot(plot, label, image);
  ASSERT_EQ(image.width, Plot::kWidth);
  ASSERT_EQ(image.height, Plot::kHeight);
  // Panels span x 90 to 590 and 730 to 1230, y 560 (0 ms) up to 110 (the
  // round top above the largest figure: 10 ms left, 50 ms right); x is
  // logarithmic with a margin of a factor 1.15 on both ends.
  const double span = std::log2(16 * 1.15 * 1.15);
  const struct {
    int x, y;
    uint32_t colour;
  } points[] = {
      {340, 335, plotColour(0)},  // 4000 faces, 5 ms: the middle of the left panel
      {90 + int(std::lround(500 * std::log2(1.15) / span)), 560 - 90, plotColour(0)},    // 2 ms
      {590 - int(std::lround(500 * std::log2(1.15) / span)), 560 - 180, plotColour(1)},  // 4 ms
      {340, 560 - 360, plotColour(1)},                                                   // 8 ms
      {730 + int(std::lround(500 * std::log2(1.15) / std::log2(4 * 1.15 * 1.15))), 560 - 360,
       plotColour(0)},  // 1 thread, 40 ms
  };
  for (const auto& p : points)
    EXPECT_EQ(image.pixels[std::size_t(p.y) * image.width + p.x], p.colour) << p.x << "," << p.y;
  // The curve between two points passes their middle.
  const PlotFrame f = plotFrame(plot, 0);
  const int mx = (f.xPixel(1000) + f.xPixel(4000)) / 2, my = (f.yPixel(2) + f.yPixel(5)) / 2;
  bool near = false;
  for (int dy = -2; dy <= 2; ++dy)
    near |= image.pixels[std::size_t(my + dy) * image.width + mx] == plotColour(0);
  EXPECT_TRUE(near);
}

TEST(Plot, WritesThePictureAndRefusesANonFile) {
  const fs::path dir = fs::temp_directory_path() / ("orlesk_plot_" + std::to_string(getpid()));
  fs::create_directories(dir / "taken");
  const std::string common =
      "--bench --screen 640x480 --frames 2 --runs 1 --modes 1 --sphere 200 --threads 2 --plot ";
  std::string errors;
  const auto [out, code] = run(common + "'" + (dir / "plot.png").string() + "'", &errors);
  EXPECT_EQ(code, 0) << errors;
  ClientImage read;
  const Result readBack = readPng((dir / "plot.png").string(), read);
  ASSERT_TRUE(readBack) << readBack.error;
  EXPECT_EQ(read.width, Plot::kWidth);
  EXPECT_EQ(read.height, Plot::kHeight);
  // The sphere and its subdivisions by T, each with its row.
  for (const char* faces : {"    200 ", "    800 ", "   3200 ", "  12800 ", "  51200 "})
    EXPECT_NE(out.find(faces), std::string::npos) << faces << out;

  // Meshes named take the place of the subdivisions.
  const auto [named, fine] =
      run("--bench --screen 640x480 --frames 1 --runs 1 --modes 13 --threads 1 --sphere 100,300 "
          "--plot '" +
          (dir / "named.png").string() + "'");
  EXPECT_EQ(fine, 0);
  EXPECT_NE(named.find("    100 "), std::string::npos) << named;
  EXPECT_NE(named.find("    300 "), std::string::npos) << named;
  EXPECT_EQ(named.find("    400 "), std::string::npos) << named;

  const auto [none, refused] = run(common + "'" + (dir / "taken").string() + "'", &errors);
  EXPECT_EQ(refused, 1);
  EXPECT_NE(errors.find("not a regular file"), std::string::npos) << errors;
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  fs::remove_all(dir);
}

TEST(BenchOptions, ComparisonOptionsAreChecked) {
  const std::string cube = " '" ORLESK_SOURCE_DIR "/samples/cube.3ds'";
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--against llvmpipe", "goes with --bench"},
      {"--plot x.png", "goes with --bench"},
      {"--bench --against other", "takes llvmpipe"},
      {"--bench --runs 0 --against llvmpipe", "--runs"},
      {"--bench --sphere 5", "--sphere"},
      {"--bench --sphere 100 MODEL", "refused together"},
      {"--bench --sphere 100,200", "go with --against or --plot"},
      {"--bench --runs 2 --sphere 100", "--runs is refused"},
  };
  for (const auto& c : cases) {
    std::string args = c.args, errors;
    const std::size_t model = args.find("MODEL");
    if (model != std::string::npos)
      args.replace(model, 5, cube);
    else if (args.find("--sphere") == std::string::npos)
      args += cube;
    const auto [out, code] = run(args, &errors);
    EXPECT_EQ(code, 2) << c.args;
    EXPECT_NE(errors.find(c.says), std::string::npos) << c.args << ": " << errors;
  }
}

}  // namespace
}  // namespace orlesk::shell
