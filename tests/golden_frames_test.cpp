// Frames of every drawing mode, pinned as hashes. A change here
// means pictures changed: regenerate only on purpose (ORLESK_PRINT_GOLDEN=1
// prints the new table).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <span>

#include "scene/render.h"
#include "shell_test_app.h"

namespace orlesk::shell {
namespace {

// FNV-1a over each word's bytes, lowest first. Shifting instead of reading memory makes the hash
// independent of the machine's byte order.
uint64_t fnv1a(std::span<const uint32_t> words) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint32_t w : words)
    for (int b = 0; b < 4; ++b) h = (h ^ ((w >> (8 * b)) & 0xFF)) * 0x100000001b3ull;
  return h;
}

// Mode and angle are the key, the two hashes what that picture must give.
struct Golden {
  int mode;
  uint32_t angle;
  uint64_t frame, depth;
};

const Golden kGolden[] = {
#include "golden_frames.inc"
};

TEST(GoldenFrames, EveryModeThatDrawsStillDrawsTheSamePicture) {
  SampleApp sample;
  ASSERT_TRUE(sample.start("pyramid_and_cube.3ds", 1));
  Scene& s = sample.app.scene();
  const bool print = std::getenv("ORLESK_PRINT_GOLDEN") != nullptr;
  std::size_t checked = 0;
  for (int mode = 0; mode < kModeCount; ++mode) {
    for (uint32_t angle : {0u, 37u, 150u}) {
      s.RenderMode = uint8_t(mode);
      // The second angle differs from the first so that two axes turn: 150 gives 450 % 256 = 194.
      s.rotationAngle = {angle, (angle * 3) % 256, 0};
      renderFrame(s);
      const uint64_t frame = fnv1a(s.FrameBuffer), depth = fnv1a(s.DepthBuffer);
      if (print)
        std::printf("{%d, %u, 0x%016llxull, 0x%016llxull},\n", mode, angle,
                    (unsigned long long)frame, (unsigned long long)depth);
      // A pair without a row here is passed over without failing; only pinned pictures are
      // compared.
      for (const Golden& g : kGolden) {
        if (g.mode != mode || g.angle != angle) continue;
        EXPECT_EQ(g.frame, frame) << "mode " << mode << " angle " << angle;
        EXPECT_EQ(g.depth, depth) << "mode " << mode << " angle " << angle;
        ++checked;
      }
    }
  }
  // Catches rows the loops never reach, such as one whose mode no longer exists. Printing skips
  // this count, as the table may then be out of date.
  if (!print) {
    EXPECT_EQ(checked, std::size(kGolden));
  }
}

}  // namespace
}  // namespace orlesk::shell
