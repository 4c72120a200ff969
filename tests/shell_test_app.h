// The program started headless on a shipped sample, for tests that drive it
// from the inside.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/app.h"
#include "shell/headless.h"

namespace orlesk::shell {

struct SampleApp {
  HeadlessPlatform platform{{}};
  LabelRenderer label;
  App app{platform, label};

  // False when start-up did not reach the frame loop.
  bool start(const char* sample, uint16_t seed, int threads = 0, int width = 640,
             int height = 480) {
    StartOptions options;
    options.threads = threads;
    options.screenWidth = width;
    options.screenHeight = height;
    options.seed = seed;
    options.modelPath = std::string(ORLESK_SOURCE_DIR) + "/samples/" + sample;
    return !app.startUp(options).has_value();
  }
};

// A test started on a sample, with the window procedure's messages at hand.
class AppCommands : public ::testing::Test {
 protected:
  explicit AppCommands(const char* model = "cube.3ds", uint16_t seed = 9)
      : model_(model), seed_(seed) {}
  void SetUp() override { ASSERT_TRUE(sample.start(model_, seed_)); }
  Scene& s() { return app.scene(); }
  void key(uint32_t code) { app.windowProcedure({MessageKind::KeyDown, code, 0, 0}); }
  void mouse(MessageKind kind, int x, int y) {
    app.windowProcedure({kind, 0, int16_t(x), int16_t(y)});
  }

  SampleApp sample;
  App& app = sample.app;

 private:
  const char* model_;
  uint16_t seed_;
};

}  // namespace orlesk::shell
