// orlesk: a software 3D rendering test bench. One window (or the headless
// runner) shows one mesh turning about an axis, drawn by the program's own
// rasterizers.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <new>
#include <optional>
#include <sstream>
#include <thread>

#include "modelio/import.h"
#include "modelio/modelio.h"
#include "scene/render.h"
#include "shell/app.h"
#include "shell/bench.h"
#include "shell/headless.h"
#include "shell/key_help.h"
#include "shell/label.h"
#include "shell/options.h"
#include "shell/script.h"
#include "shell/sdl_window.h"
#include "shell/sheet.h"
#include "shell/sphere.h"
#include "shell/window_platform.h"

namespace {

using namespace orlesk::shell;

// A script is read as a model file is: only a regular file, never more than
// this, and without blocking (standard input ends when its writer says so).
constexpr std::size_t kMaxScriptBytes = std::size_t(64) << 20;
orlesk::Result readScript(const std::string& path, std::vector<uint8_t>& bytes) {
  return path == "-" ? orlesk::readStandardInput(bytes, kMaxScriptBytes)
                     : orlesk::readWholeFile(path, bytes, kMaxScriptBytes);
}

// Without a font the program still runs; the label strip then stays empty.
void openLabel(LabelRenderer& label) {
  if (const orlesk::Result r = label.open(); !r)
    std::fprintf(stderr, "orlesk: no label font: %s\n", r.error.c_str());
}

// The font is looked up and opened (a few milliseconds of the system's font
// list) on a thread of its own while start-up reads the model and builds
// the maps; nothing draws the label before start-up is done.
class LabelOpening {
 public:
  explicit LabelOpening(LabelRenderer& label)
      : thread_([this, &label] { opened_ = label.open(); }) {}
  ~LabelOpening() { finish(); }
  LabelOpening(const LabelOpening&) = delete;
  LabelOpening& operator=(const LabelOpening&) = delete;

  void finish() {
    if (!thread_.joinable()) return;
    thread_.join();
    if (!opened_) std::fprintf(stderr, "orlesk: no label font: %s\n", opened_.error.c_str());
  }

 private:
  orlesk::Result opened_;
  std::thread thread_;
};

int runWindow(StartOptions start, bool screenGiven, std::optional<double> fps) {
  // A shell without job control starts a background command with SIGINT
  // ignored; the window still ends on it, as on SIGTERM. (The window library
  // takes over only signals left at their default.)
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  SdlWindow window;
  start.window = true;
  if (!screenGiven) {
    if (const orlesk::Result r = window.primaryDisplaySize(start.screenWidth, start.screenHeight);
        !r) {
      std::fprintf(stderr, "orlesk: cannot measure the screen: %s\n", r.error.c_str());
      return 1;
    }
  }
  if (start.screenWidth < kMinWidth || start.screenHeight < kMinHeight) {
    std::fprintf(stderr, "orlesk: the screen of %dx%d is smaller than %dx%d\n", start.screenWidth,
                 start.screenHeight, kMinWidth, kMinHeight);
    return 2;
  }
  if (const orlesk::Result r = window.open(start.screenWidth, start.screenHeight - 100 + 30); !r) {
    std::fprintf(stderr, "orlesk: cannot open the window: %s\n", r.error.c_str());
    return 1;
  }
  WindowPlatform platform(window);
  Pacing pacing;
  // The window surface is copied by the processor and has no vertical
  // sync: a timer at the display's rate paces the frames.
  if (fps)
    pacing.fps = *fps;
  else if (const int rate = window.refreshRate(); rate > 0)
    pacing.fps = rate;
  platform.setPaced(pacing.fps > 0);
  try {
    LabelRenderer label;
    openLabel(label);
    App app(platform, label);
    if (auto code = app.startUp(start)) return *code;
    app.scene().keepDepth = false;  // the window never reads the depth back
    return app.runWindow(pacing);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Startup failed.\n");
    window.showError("Startup failed.");
    return 1;
  }
}

int runHeadless(const StartOptions& start, const std::string& scriptPath) {
  std::vector<uint8_t> text;
  if (const orlesk::Result r = readScript(scriptPath, text); !r) {
    std::fprintf(stderr, "orlesk: cannot read the script '%s': %s\n", scriptPath.c_str(),
                 r.error.c_str());
    return 2;
  }
  // A first pass checks every line and keeps none, so that a bad line
  // refuses the run before it starts; only a depth dump reads the depth
  // buffer back. The run reads the lines again from the text.
  bool readsDepth = false;
  ScriptReader reader(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  std::string error;
  for (ScriptLine line; reader.next(line, error);)
    readsDepth |= line.kind == ScriptLine::Kind::Dump && line.name == "depthbuffer";
  if (!error.empty()) {
    std::fprintf(stderr, "orlesk: script %s\n", error.c_str());
    return 2;
  }
  HeadlessPlatform platform({});
  platform.readLinesOf(std::move(text));
  platform.takeLeadingDialogs();
  LabelRenderer label;
  LabelOpening opening(label);
  App app(platform, label);
  if (auto code = app.startUp(start)) return *code;
  opening.finish();
  app.scene().keepDepth = readsDepth;
  const int code = app.run();
  // The remaining lines ran; the end still tells that an export failed.
  return code == 0 && app.exportFailed() ? 1 : code;
}

// --bench on generated spheres, written for the run to temporary files.
int runSphereBench(BenchOptions options, const std::string& text,
                   const std::optional<std::string>& model) {
  if (model) {
    std::fprintf(stderr, "orlesk: --sphere and a MODEL are refused together: choose one\n");
    return 2;
  }
  std::vector<long> counts;
  std::istringstream list(text);
  for (std::string item; std::getline(list, item, ',');) {
    long faces = 0;
    if (!parseWhole(item, faces) || faces < kMinSphereFaces || faces > kMaxSphereFaces) {
      std::fprintf(stderr, "orlesk: --sphere: '%s' is not a whole number from %d to %d\n",
                   item.c_str(), kMinSphereFaces, kMaxSphereFaces);
      return 2;
    }
    counts.push_back(faces);
  }
  if (counts.empty()) {
    std::fprintf(stderr, "orlesk: --sphere takes face counts, as 2000 or 2000,30000\n");
    return 2;
  }
  if (counts.size() > 1 && options.against.empty() && options.plot.empty()) {
    std::fprintf(stderr, "orlesk: several --sphere counts go with --against or --plot\n");
    return 2;
  }
  std::error_code error;
  std::string dir = std::filesystem::temp_directory_path(error).string();
  if (dir.empty()) dir = "/tmp";
  // Removed however the run ends, an exception included.
  struct Remove {
    std::vector<std::string> paths;
    ~Remove() {
      for (const std::string& p : paths) std::remove(p.c_str());
    }
  } remove;
  std::string names;
  for (long faces : counts) {
    int made = 0;
    const std::vector<uint8_t> image = sphereModel(int(faces), &made);
    std::string path = dir + "/orlesk-sphere-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
      std::fprintf(stderr, "orlesk: cannot make a temporary file in %s\n", dir.c_str());
      return 1;
    }
    ::close(fd);
    remove.paths.push_back(path);
    if (const orlesk::Result w = orlesk::writeWholeFile(path, image); !w) {
      std::fprintf(stderr, "orlesk: %s\n", w.error.c_str());
      return 1;
    }
    names += (names.empty() ? "" : ", ") + std::to_string(made);
  }
  options.start.modelPath = remove.paths.front();
  if (counts.size() > 1) options.meshes = remove.paths;
  options.modelName =
      (counts.size() > 1 ? "generated spheres of " : "a generated sphere of ") + names + " faces";
  return runBench(options);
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
      case Options::Run::SphereBench:
        return runSphereBench(options.bench, options.sphereText, options.start.modelPath);
      case Options::Run::Headless:
        return runHeadless(options.start, options.scriptPath);
      case Options::Run::Window:
        break;
    }
    return runWindow(options.start, options.screenGiven, options.fps);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Startup failed.\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orlesk: %s\n", e.what());
    return 1;
  }
}
