// The program started headless on a shipped sample, for tests that drive it
// from the inside.
#pragma once

#include <string>

#include "shell/app.h"
#include "shell/headless.h"

namespace orlesk::shell {

struct SampleApp {
  HeadlessPlatform platform{{}};
  LabelRenderer label;
  App app{platform, label};

  // False when start-up did not reach the frame loop.
  bool start(const char* sample, uint16_t seed, int threads = 0) {
    StartOptions options;
    options.threads = threads;
    options.screenWidth = 640;
    options.screenHeight = 480;
    options.seed = seed;
    options.modelPath = std::string(ORLESK_SOURCE_DIR) + "/samples/" + sample;
    return !app.startUp(options).has_value();
  }
};

}  // namespace orlesk::shell
