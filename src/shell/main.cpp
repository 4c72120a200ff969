// orlesk: a software 3D rendering test bench. One window (or the headless
// runner) shows one mesh turning about an axis, drawn by the program's own
// rasterizers.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>

#include "shell/app.h"
#include "shell/bench.h"
#include "shell/headless.h"
#include "shell/label.h"
#include "shell/script.h"
#include "shell/sdl_window.h"
#include "shell/window_platform.h"

namespace {

using namespace orlesk::shell;

constexpr int kMinWidth = 640, kMinHeight = 480, kMaxSide = 16384;

bool parseScreen(const std::string& text, int& w, int& h) {
  char x = 0, extra = 0;
  std::istringstream in(text);
  return bool(in >> w >> x >> h) && (x == 'x' || x == 'X') && !(in >> extra);
}

bool readScript(const std::string& path, std::string& text) {
  if (path == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    text = all.str();
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// Without a font the program still runs; the label strip then stays empty.
void openLabel(LabelRenderer& label) {
  std::string error;
  if (!label.open(&error)) std::fprintf(stderr, "orlesk: no label font: %s\n", error.c_str());
}

int runWindow(StartOptions start, bool screenGiven) {
  std::string error;
  if (!screenGiven &&
      !SdlWindow::primaryDisplaySize(start.screenWidth, start.screenHeight, &error)) {
    std::fprintf(stderr, "orlesk: cannot measure the screen: %s\n", error.c_str());
    return 1;
  }
  if (start.screenWidth < kMinWidth || start.screenHeight < kMinHeight) {
    std::fprintf(stderr, "orlesk: the screen of %dx%d is smaller than %dx%d\n", start.screenWidth,
                 start.screenHeight, kMinWidth, kMinHeight);
    return 2;
  }
  SdlWindow window;
  if (!window.open(start.screenWidth, start.screenHeight - 100 + 30, &error)) {
    std::fprintf(stderr, "orlesk: cannot open the window: %s\n", error.c_str());
    return 1;
  }
  WindowPlatform platform(window);
  LabelRenderer label;
  openLabel(label);
  App app(platform, label);
  if (auto code = app.startUp(start)) return *code;
  return app.run();
}

int runHeadless(const StartOptions& start, const std::string& scriptPath) {
  std::string text, error;
  if (!readScript(scriptPath, text)) {
    std::fprintf(stderr, "orlesk: cannot read the script '%s'\n", scriptPath.c_str());
    return 2;
  }
  auto lines = parseScript(text, error);
  if (!lines) {
    std::fprintf(stderr, "orlesk: script %s\n", error.c_str());
    return 2;
  }
  HeadlessPlatform platform(std::move(*lines));
  platform.takeLeadingDialogs();
  LabelRenderer label;
  openLabel(label);
  App app(platform, label);
  if (auto code = app.startUp(start)) return *code;
  return app.run();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"orlesk: a software 3D rendering test bench", "orlesk"};
  std::string screen, scriptPath, modes, model;
  std::string seed;
  long frames = 200;
  int threads = 0;
  bool headless = false, bench = false, csv = false;
  cli.set_version_flag("--version", std::string("orlesk ") + ORLESK_VERSION);
  cli.add_option("--screen", screen, "Screen size WxH (at least 640x480)");
  cli.add_option("--seed", seed, "Every time-stamp read yields N, N+1, ... (mod 65536)");
  cli.add_flag("--headless", headless, "Run without a display, replaying a script");
  cli.add_option("--script", scriptPath, "The headless script, or - for standard input");
  cli.add_flag("--bench", bench, "Time whole frames of each mode headless");
  cli.add_option("--frames", frames, "Frames per mode for --bench")->check(CLI::PositiveNumber);
  cli.add_option("--modes", modes, "Comma-separated modes for --bench (default: all that draw)");
  cli.add_flag("--csv", csv, "Print the --bench results as a table");
  cli.add_option("--threads", threads, "Threads that draw the frames (default: all cores)")
      ->check(CLI::Range(1, 256));
  cli.add_option("MODEL", model, "A 3DS or ASC model file (default: ask)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }

  StartOptions start;
  const bool screenGiven = !screen.empty();
  if (screenGiven) {
    if (!parseScreen(screen, start.screenWidth, start.screenHeight)) {
      std::fprintf(stderr, "orlesk: --screen takes WIDTHxHEIGHT, not '%s'\n", screen.c_str());
      return 2;
    }
    if (start.screenWidth < kMinWidth || start.screenHeight < kMinHeight) {
      std::fprintf(stderr, "orlesk: a screen of %s is refused: the smallest is %dx%d\n",
                   screen.c_str(), kMinWidth, kMinHeight);
      return 2;
    }
    if (start.screenWidth > kMaxSide || start.screenHeight > kMaxSide) {
      std::fprintf(stderr, "orlesk: a screen of %s is refused: the largest side is %d\n",
                   screen.c_str(), kMaxSide);
      return 2;
    }
  }
  if (!seed.empty()) {
    // Only the low 16 bits matter: the counter reads wrap at 65536.
    if (seed.find_first_not_of("0123456789") != std::string::npos || seed.size() > 19) {
      std::fprintf(stderr, "orlesk: --seed takes a whole number of 0 or more, not '%s'\n",
                   seed.c_str());
      return 2;
    }
    start.seed = uint16_t(std::stoull(seed) % 65536);
  }
  if (!model.empty()) start.modelPath = model;
  start.threads = threads;

  try {
    if (bench) {
      BenchOptions options;
      options.start = start;
      options.frames = frames;
      options.csv = csv;
      std::istringstream list(modes);
      for (std::string item; std::getline(list, item, ',');) {
        int mode = -1;
        std::istringstream one(item);
        char extra = 0;
        if (!(one >> mode) || (one >> extra) || mode < 0 || mode > 13) {
          std::fprintf(stderr, "orlesk: --modes takes numbers 0 to 13, not '%s'\n", item.c_str());
          return 2;
        }
        options.modes.push_back(mode);
      }
      if (!start.modelPath) {
        std::fprintf(stderr, "orlesk: --bench needs a MODEL\n");
        return 2;
      }
      return runBench(options);
    }
    if (headless) {
      if (scriptPath.empty()) {
        std::fprintf(stderr, "orlesk: --headless needs --script FILE or --script -\n");
        return 2;
      }
      return runHeadless(start, scriptPath);
    }
    return runWindow(start, screenGiven);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Startup failed.\n");
    return 1;
  }
}
