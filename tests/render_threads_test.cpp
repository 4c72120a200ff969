// Frames drawn on several threads against the same frames on one: every
// mode, several models, zooms and the trail, byte for byte in the frame and
// depth buffers (the spare rows below the view included).
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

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
  int width, height;
};

// One way of drawing a frame: the thread count (bands, tiles and binning
// ranges follow from it), the trail, and whether the depth is written back.
struct Way {
  int threads;
  bool trail;
  bool keepDepth;
};

void setUp(Scene& s, int mode, float zoomBy, bool trail) {
  s.RenderMode = uint8_t(mode);
  s.zoom = float(s.viewHeight / 2u) * zoomBy;
  s.rotationAngle = {uint32_t(mode * 19 % 256), 40, 7};
  s.trailMode = uint8_t(trail ? 0xFF : 0);
  std::fill(s.FrameBuffer.begin(), s.FrameBuffer.end(), 0x20406080u);
  forgetDrawnColumns(s);
}

// Every mode against the plain path: one band over the whole view, filled
// and drawn in place in face order, with no tile, no binning and no wide
// rows. The sphere
// has enough faces to be binned in several ranges; the bands run from 6 to
// 47 at 640 x 480 and other heights at the odd screen.
TEST(RenderThreads, EveryModeDrawsTheSameFrameAsThePlainPathOnAnyThreadCount) {
  const Model models[] = {{"pyramid_and_cube.3ds", false, 640, 480},
                          {"octahedron.asc", false, 640, 480},
                          {"cube.3ds", true, 640, 480},
                          {"cube.3ds", true, 1111, 777}};
  const int all = Workers::allCores();
  const Way ways[] = {{1, false, true},   {1, true, true},   {2, false, true},  {2, true, true},
                      {3, false, true},   {3, true, true},   {7, false, true},  {7, true, true},
                      {all, false, true}, {all, true, true}, {1, false, false}, {3, true, false},
                      {all, false, false}};
  for (const Model& model : models)
    for (const Way& way : ways) {
      // Both start afresh: the spare rows below the view keep what earlier
      // frames left there.
      SampleApp plain;
      ASSERT_TRUE(plain.start(model.sample, 9, 1, model.width, model.height));
      Scene& a = plain.app.scene();
      if (model.sphere) loadSphere(a, 60, 80);
      a.bandCount = 1;
      a.wideRows = false;  // the banded frame takes the wide rows where it can
      SampleApp banded;
      ASSERT_TRUE(banded.start(model.sample, 9, way.threads, model.width, model.height));
      Scene& b = banded.app.scene();
      if (model.sphere) loadSphere(b, 60, 80);
      b.keepDepth = way.keepDepth;
      ASSERT_GT(b.bandCount, 1);
      std::size_t differ = 0;
      for (int mode = 0; mode < kModeCount; ++mode)
        for (float zoomBy : {1.0f, 0.3f, 6.0f}) {
          setUp(a, mode, zoomBy, way.trail);
          setUp(b, mode, zoomBy, way.trail);
          // Two frames, so that the trail works on a drawn picture.
          for (int frame = 0; frame < 2; ++frame) {
            renderFrame(a);
            renderFrame(b);
            a.rotationAngle[0] = b.rotationAngle[0] = (a.rotationAngle[0] + 1) % 256;
          }
          const bool same =
              a.FrameBuffer == b.FrameBuffer && (!way.keepDepth || a.DepthBuffer == b.DepthBuffer);
          differ += !same;
          EXPECT_TRUE(same) << model.sample << " " << model.width << "x" << model.height
                            << " threads " << way.threads << " trail " << way.trail
                            << " depth kept " << way.keepDepth << " mode " << mode << " zoom "
                            << zoomBy;
        }
      EXPECT_EQ(differ, 0u);
    }
}

// The client image as the bands copy it while they draw, against the copy
// of the finished frame, below the label strip.
TEST(RenderThreads, BandsCopyTheViewAsTheFrameCopyDoes) {
  const int all = Workers::allCores();
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1111, 777}})
    for (int threads : {1, 2, 3, 7, all})
      for (bool trail : {false, true}) {
        SampleApp sample;
        ASSERT_TRUE(sample.start("cube.3ds", 9, threads, width, height));
        Scene& s = sample.app.scene();
        loadSphere(s, 60, 80);
        s.trailMode = uint8_t(trail ? 0xFF : 0);
        ClientImage plain;
        resizeClient(plain, sample.app.client().width, sample.app.client().height);
        for (int mode = 0; mode < kModeCount; ++mode) {
          s.RenderMode = uint8_t(mode);
          sample.app.frame();
          ASSERT_TRUE(s.viewRowsTaken);
          copyView(plain, s);
          const ClientImage& shown = sample.app.client();
          const std::size_t first = std::size_t(kLabelStripHeight) * shown.width;
          EXPECT_TRUE(std::equal(shown.pixels.begin() + first, shown.pixels.end(),
                                 plain.pixels.begin() + first))
              << width << "x" << height << " threads " << threads << " trail " << trail << " mode "
              << mode;
        }
      }
}

// Frames that clear, write back and copy only the columns either they or
// the last frame drew, after a mix of modes, zooms past the view's sides,
// sources, the trail, the depth kept or not and drawing over the view,
// against frames that do all of it whole.
TEST(RenderThreads, FramesClearingOnlyTheDrawnColumnsMatchWholeClears) {
  enum Step { Turn, Space, ZoomIn, ZoomOut, Trail, Source, DrawOver, Erase, Depth };
  // The trail is drawn while the model shrinks, so that the tiles hold
  // more than the trail's frames drew when it ends.
  std::vector<Step> steps = {Turn, DrawOver, Turn,    ZoomIn,  ZoomIn,  ZoomIn, ZoomIn,
                             Turn, Trail,    ZoomOut, ZoomOut, ZoomOut, Turn,   Trail,
                             Turn, Erase,    Turn,    Depth,   Turn,    Depth};
  for (int mode = 0; mode < kModeCount; ++mode)
    steps.insert(steps.end(), {Space, Turn, mode % 2 != 0 ? ZoomIn : ZoomOut, Turn});
  for (int source = 0; source < 6; ++source) steps.insert(steps.end(), {Source, Turn, Space, Turn});
  const LabelRenderer::Bitmap box{40, 50, std::vector<uint32_t>(40 * 50, 0x00FFFFFFu)};
  for (int threads : {1, 3, Workers::allCores()}) {
    SampleApp partial, whole;
    ASSERT_TRUE(partial.start("cube.3ds", 9, threads, 640, 480));
    ASSERT_TRUE(whole.start("cube.3ds", 9, threads, 640, 480));
    whole.app.scene().reuseClearColumns = false;
    for (SampleApp* sample : {&partial, &whole}) loadSphere(sample->app.scene(), 60, 80);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      for (SampleApp* sample : {&partial, &whole}) {
        App& app = sample->app;
        Scene& s = app.scene();
        const auto key = [&](uint32_t code) {
          app.windowProcedure({MessageKind::KeyDown, code, 0, 0});
        };
        switch (steps[i]) {
          case Turn:
            break;
          case Space:
            key(' ');
            break;
          case ZoomIn:
            key(0x72);
            break;
          case ZoomOut:
            key(0x73);
            break;
          case Trail:
            key(0x70);
            break;
          case Source:
            key(0x71);
            break;
          case DrawOver:  // as the window's key help does
            LabelRenderer::blit(const_cast<ClientImage&>(app.client()), box, 10, 40, 0, 640);
            break;
          case Erase:
            app.windowProcedure({MessageKind::Expose, 0, 0, 0});
            break;
          case Depth:
            s.keepDepth = !s.keepDepth;
            break;
        }
        app.frame();
      }
      const Scene& a = partial.app.scene();
      const Scene& b = whole.app.scene();
      const ClientImage& shown = partial.app.client();
      const ClientImage& plain = whole.app.client();
      const std::size_t first = std::size_t(kLabelStripHeight) * shown.width;
      EXPECT_TRUE(a.FrameBuffer == b.FrameBuffer) << "threads " << threads << " step " << i;
      EXPECT_TRUE(!a.keepDepth || a.DepthBuffer == b.DepthBuffer)
          << "threads " << threads << " step " << i;
      EXPECT_TRUE(std::equal(shown.pixels.begin() + first, shown.pixels.end(),
                             plain.pixels.begin() + first))
          << "threads " << threads << " step " << i;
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

namespace orlesk {
namespace {

// Runs of every length back to back, so that helpers come late to finished
// runs, and one longer than a ticket holds: each task once, on a thread
// the pool has.
TEST(Workers, RunsEveryTaskOnceOnItsThreadsHoweverTheRunsFollow) {
  Workers pool(5);
  std::vector<std::atomic<int>> hits(Workers::kMaxTasks + 300);
  std::atomic<int> badThread{0};
  for (int tasks : {1, 2, 3, 5, 17, 64, 199, Workers::kMaxTasks + 300}) {
    const int rounds = tasks > 1000 ? 2 : 300;
    for (auto& h : hits) h.store(0);
    for (int round = 0; round < rounds; ++round) {
      auto task = [&](int i, int thread) {
        hits[std::size_t(i)].fetch_add(1, std::memory_order_relaxed);
        if (thread < 0 || thread >= pool.threads()) badThread.fetch_add(1);
      };
      pool.run(tasks, task);
    }
    for (int i = 0; i < tasks; ++i) ASSERT_EQ(hits[std::size_t(i)].load(), rounds) << tasks;
  }
  EXPECT_EQ(badThread.load(), 0);
}

// A version 2 tree with a quota of 2.5 CPUs two levels up and none below,
// and a version 1 one of 3 CPUs: the lowest, rounded up.
TEST(Workers, CpuQuotaIsTheLowestOnThePathRoundedUp) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("orlesk-cgroup-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  const auto write = [](const std::filesystem::path& file, const char* text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  };
  write(root / "cpu.max", "max 100000\n");
  write(root / "a/cpu.max", "250000 100000\n");
  write(root / "a/b/cpu.max", "max 100000\n");
  write(root / "cgroup2", "0::/a/b\n");
  EXPECT_EQ(Workers::cpuQuota((root / "cgroup2").string(), root.string()), 3);
  write(root / "cpu/x/cpu.cfs_quota_us", "-1\n");
  write(root / "cpu/x/cpu.cfs_period_us", "100000\n");
  write(root / "cpu/cpu.cfs_quota_us", "300000\n");
  write(root / "cpu/cpu.cfs_period_us", "100000\n");
  write(root / "cgroup1", "4:memory:/m\n1:cpu,cpuacct:/x\n");
  EXPECT_EQ(Workers::cpuQuota((root / "cgroup1").string(), root.string()), 3);
  write(root / "cpu/cpu.cfs_quota_us", "-1\n");
  EXPECT_EQ(Workers::cpuQuota((root / "cgroup1").string(), root.string()), 0);
  write(root / "cgroup0", "0::/\n");
  write(root / "cpu.max", "150000 100000\n");
  EXPECT_EQ(Workers::cpuQuota((root / "cgroup0").string(), root.string()), 2);
  EXPECT_EQ(Workers::cpuQuota((root / "missing").string(), root.string()), 0);
  std::filesystem::remove_all(root);
}

TEST(Workers, AllCoresFollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const int allowed = CPU_COUNT(&saved);
  EXPECT_LE(Workers::allCores(), allowed);
  if (allowed < 2) GTEST_SKIP() << "one CPU only";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int cores = Workers::allCores();
  sched_setaffinity(0, sizeof saved, &saved);
  EXPECT_GE(cores, 1);
  EXPECT_LE(cores, 2);
}

}  // namespace
}  // namespace orlesk
