// orlesk: a software 3D rendering test bench. One window (or the headless
// runner) shows one mesh turning about an axis, drawn by the program's own
// rasterizers.

#include <cstdio>
#include <new>
#include <optional>

#include "modelio/modelio.h"
#include "shell/app.h"
#include "shell/bench.h"
#include "shell/headless.h"
#include "shell/label.h"
#include "shell/options.h"
#include "shell/script.h"
#include "shell/sdl_window.h"
#include "shell/sheet.h"
#include "shell/window_platform.h"

namespace {

using namespace orlesk::shell;

// A script is read as a model file is: only a regular file, never more than
// this, and without blocking (standard input ends when its writer says so).
constexpr std::size_t kMaxScriptBytes = std::size_t(64) << 20;
bool readScript(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  const orlesk::ReadResult read = path == "-" ? orlesk::readStandardInput(bytes, kMaxScriptBytes)
                                              : orlesk::readWholeFile(path, bytes, kMaxScriptBytes);
  if (!read.ok) {
    error = read.error;
    return false;
  }
  return true;
}

// Without a font the program still runs; the label strip then stays empty.
void openLabel(LabelRenderer& label) {
  std::string error;
  if (!label.open(&error)) std::fprintf(stderr, "orlesk: no label font: %s\n", error.c_str());
}

int runWindow(StartOptions start, bool screenGiven) {
  std::string error;
  SdlWindow window;
  if (!screenGiven && !window.primaryDisplaySize(start.screenWidth, start.screenHeight, &error)) {
    std::fprintf(stderr, "orlesk: cannot measure the screen: %s\n", error.c_str());
    return 1;
  }
  if (start.screenWidth < kMinWidth || start.screenHeight < kMinHeight) {
    std::fprintf(stderr, "orlesk: the screen of %dx%d is smaller than %dx%d\n", start.screenWidth,
                 start.screenHeight, kMinWidth, kMinHeight);
    return 2;
  }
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
  std::vector<uint8_t> text;
  std::string error;
  if (!readScript(scriptPath, text, error)) {
    std::fprintf(stderr, "orlesk: cannot read the script '%s': %s\n", scriptPath.c_str(),
                 error.c_str());
    return 2;
  }
  // Checked whole first, so that a bad line refuses the run before it starts.
  if (auto bad =
          checkScript(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))) {
    std::fprintf(stderr, "orlesk: script %s\n", bad->c_str());
    return 2;
  }
  HeadlessPlatform platform({});
  platform.readLinesOf(std::move(text));
  platform.takeLeadingDialogs();
  LabelRenderer label;
  openLabel(label);
  App app(platform, label);
  if (auto code = app.startUp(start)) return *code;
  const int code = app.run();
  // The remaining lines ran; the end still tells that an export failed.
  return code == 0 && app.exportFailed() ? 1 : code;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (auto code = parseOptions(argc, argv, options)) return *code;
  try {
    switch (options.run) {
      case Options::Run::Sheet:
        return runSheet(options.sheet);
      case Options::Run::Bench:
        return runBench(options.bench);
      case Options::Run::Headless:
        return runHeadless(options.start, options.scriptPath);
      case Options::Run::Window:
        break;
    }
    return runWindow(options.start, options.screenGiven);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Startup failed.\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orlesk: %s\n", e.what());
    return 1;
  }
}
