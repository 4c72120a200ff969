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
#include "shell/script.h"
#include "shell/sdl_window.h"
#include "shell/sheet.h"
#include "shell/sphere.h"
#include "shell/window_platform.h"

namespace {

using namespace orlesk::shell;

constexpr int kMinWidth = 640, kMinHeight = 480, kMaxSide = 16384;

// A side too large for an int reads as the largest (or smallest) int, so
// that it is refused for its size rather than for its form.
bool readSide(std::istream& in, int& side) {
  in >> side;
  if (in.fail() && (side == INT_MAX || side == INT_MIN)) in.clear();
  return bool(in);
}

bool parseScreen(const std::string& text, int& w, int& h) {
  char x = 0, extra = 0;
  std::istringstream in(text);
  return readSide(in, w) && (in >> x) && readSide(in, h) && (x == 'x' || x == 'X') &&
         !(in >> extra);
}

// A script is read as a model file is: only a regular file, never more than
// this, and without blocking (standard input ends when its writer says so).
constexpr std::size_t kMaxScriptBytes = std::size_t(64) << 20;
constexpr long kMaxBenchFrames = 1000000;
constexpr int kMaxThreads = 256;
constexpr int kMaxFps = 1000;
constexpr double kMaxZoom = 1e6;

orlesk::Result readScript(const std::string& path, std::string& text) {
  std::vector<uint8_t> bytes;
  orlesk::Result read = path == "-" ? orlesk::readStandardInput(bytes, kMaxScriptBytes)
                                    : orlesk::readWholeFile(path, bytes, kMaxScriptBytes);
  if (read) text.assign(bytes.begin(), bytes.end());
  return read;
}

// The forms the option has always taken: decimal, 0x hex or 0 octal, signed.
bool parseWhole(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (end != text.c_str() + text.size() || errno == ERANGE) return false;
  value = long(v);
  return true;
}

bool parseFrames(const std::string& text, long& frames) {
  long value = 0;
  if (!parseWhole(text, value) || value < 1 || value > kMaxBenchFrames) return false;
  frames = value;
  return true;
}

// A whole number of threads from 1 to kMaxThreads, in the forms --frames takes.
bool parseThreads(const std::string& text, int& threads) {
  long value = 0;
  if (!parseWhole(text, value) || value < 1 || value > kMaxThreads) return false;
  threads = int(value);
  return true;
}

// How the help counts the modes: in words up to twenty, in digits past it.
std::string countInWords(int n) {
  static const char* const kWords[] = {
      "zero",     "one",     "two",     "three",     "four",     "five",     "six",
      "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
      "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  return n >= 0 && n < int(std::size(kWords)) ? kWords[n] : std::to_string(n);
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

// --zoom: "fit", or a zoom factor (the default is half the view height).
bool parseZoom(const std::string& text, StartOptions& start) {
  if (text == "fit") {
    start.zoomToFit = true;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE ||
      !(value > 0 && value <= kMaxZoom))
    return false;
  start.zoom = float(value);
  return true;
}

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
  std::string text;
  if (const orlesk::Result r = readScript(scriptPath, text); !r) {
    std::fprintf(stderr, "orlesk: cannot read the script '%s': %s\n", scriptPath.c_str(),
                 r.error.c_str());
    return 2;
  }
  std::vector<ScriptLine> lines;
  if (const orlesk::Result r = parseScript(text, lines); !r) {
    std::fprintf(stderr, "orlesk: script %s\n", r.error.c_str());
    return 2;
  }
  // Only a depth dump reads the depth buffer back.
  const bool readsDepth = std::any_of(lines.begin(), lines.end(), [](const ScriptLine& line) {
    return line.kind == ScriptLine::Kind::Dump && line.name == "depthbuffer";
  });
  HeadlessPlatform platform(std::move(lines));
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
  CLI::App cli{"orlesk: a software 3D rendering test bench", "orlesk"};
  std::string screen, scriptPath, modes, model, sheet;
  std::string seed, framesText;
  std::string threadsText, fpsText, zoomText;
  std::string against, plot, sphereText, runsText;
  long frames = 200;
  bool headless = false, bench = false, csv = false, listFormats = false, noSimplify = false;
  cli.set_version_flag("--version", std::string("orlesk ") + ORLESK_VERSION);
  cli.footer(kKeyHelp);
  cli.add_option("--screen", screen, "Screen size WxH (at least 640x480)");
  cli.add_option("--seed", seed, "Every time-stamp read yields N, N+1, ... (mod 65536)");
  cli.add_flag("--headless", headless, "Run without a display, replaying a script");
  cli.add_option("--script", scriptPath, "The headless script, or - for standard input");
  cli.add_flag("--bench", bench, "Time whole frames of each mode headless");
  cli.add_option("--frames", framesText, "Frames per mode for --bench (1 to 1000000)");
  cli.add_option("--modes", modes, "Comma-separated modes for --bench (default: all that draw)");
  cli.add_flag("--csv", csv, "Print the --bench results as a table");
  cli.add_option(
      "--threads", threadsText,
      "Threads that draw the frames (1 to 256; default: one per CPU this process may use)");
  cli.add_option("--against", against,
                 "With --bench: the same frames through Mesa's llvmpipe beside each mode");
  cli.add_option("--plot", plot, "With --bench: a PNG of frame time against faces and threads");
  cli.add_option("--sphere", sphereText,
                 "With --bench: a generated sphere of about N faces (12 to 65534) for the MODEL; "
                 "N,N,... with --against or --plot");
  cli.add_option(
      "--runs", runsText,
      "Interleaved runs of --against or --plot, the median taken (1 to 1000; default 3)");
  cli.add_option(
      "--sheet", sheet,
      "Write a PNG of all " + countInWords(orlesk::kModeCount) + " modes at one angle, headless");
  cli.add_option("--fps", fpsText,
                 "Window frames a second (1 to 1000; 0: as fast as it can; default: the "
                 "display's rate)");
  cli.add_option("--zoom", zoomText,
                 "The zoom at start: fit (the whole mesh shows) or a factor (default: half the "
                 "view height)");
  cli.add_flag("--list-formats", listFormats,
               "Print the extensions read through the importer, one a line, and end");
  cli.add_flag("--no-simplify", noSimplify,
               "Refuse an imported model of more than 65535 vertices or faces");
  cli.add_option(
      "MODEL", model,
      "A " + orlesk::modelFormatNames() + " model file, or one of --list-formats (default: ask)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }

  if (listFormats) {
    for (std::string_view e : orlesk::importerExtensions())
      std::printf("%.*s\n", int(e.size()), e.data());
    return 0;
  }

  StartOptions start;
  start.simplify = !noSimplify;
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
  if (cli.count("--seed")) {
    // Only the low 16 bits matter: the counter reads wrap at 65536.
    uint64_t value = 0;
    const char* end = seed.data() + seed.size();
    const auto [stop, problem] = std::from_chars(seed.data(), end, value);
    if (seed.empty() || problem != std::errc() || stop != end) {
      std::fprintf(stderr,
                   "orlesk: --seed: '%s' is not a whole number from 0 to 18446744073709551615\n",
                   seed.c_str());
      return 2;
    }
    start.seed = uint16_t(value % 65536);
  }
  // Each of these is a whole run of its own: one at a time.
  if (int(!sheet.empty()) + int(bench) + int(headless) > 1) {
    std::fprintf(stderr,
                 "orlesk: --sheet, --bench and --headless are refused together: "
                 "choose one\n");
    return 2;
  }
  // The options of --bench mean nothing elsewhere: refused, not ignored.
  if (!bench) {
    if (cli.count("--frames")) {
      std::fprintf(stderr, "orlesk: --frames '%s' is refused: it counts the frames of --bench%s\n",
                   framesText.c_str(),
                   headless ? ", and a --headless run takes its frames from the script" : "");
      return 2;
    }
    for (const char* option : {"--modes", "--csv", "--against", "--plot", "--sphere", "--runs"}) {
      if (cli.count(option)) {
        std::fprintf(stderr, "orlesk: %s is refused: it goes with --bench\n", option);
        return 2;
      }
    }
  }
  if (cli.count("--frames")) {
    if (!parseFrames(framesText, frames)) {
      std::fprintf(stderr, "orlesk: --frames: '%s' is not a whole number from 1 to %ld\n",
                   framesText.c_str(), kMaxBenchFrames);
      return 2;
    }
  }
  if (cli.count("--threads") && !parseThreads(threadsText, start.threads)) {
    std::fprintf(stderr, "orlesk: --threads: '%s' is not a whole number from 1 to %d\n",
                 threadsText.c_str(), kMaxThreads);
    return 2;
  }
  if (!model.empty()) start.modelPath = model;
  if (cli.count("--script") && !headless) {
    std::fprintf(stderr, "orlesk: --script is refused: it goes with --headless\n");
    return 2;
  }
  std::optional<double> fps;
  if (cli.count("--fps")) {
    long value = 0;
    if (!parseWhole(fpsText, value) || value < 0 || value > kMaxFps) {
      std::fprintf(stderr, "orlesk: --fps: '%s' is not a whole number from 0 to %d\n",
                   fpsText.c_str(), kMaxFps);
      return 2;
    }
    if (headless || bench || !sheet.empty()) {
      std::fprintf(stderr, "orlesk: --fps is refused: it paces the window\n");
      return 2;
    }
    fps = double(value);
  }
  if (cli.count("--zoom") && !parseZoom(zoomText, start)) {
    std::fprintf(stderr, "orlesk: --zoom takes fit or a number above 0 up to %g, not '%s'\n",
                 kMaxZoom, zoomText.c_str());
    return 2;
  }

  try {
    if (!sheet.empty()) {
      if (!start.modelPath) {
        std::fprintf(stderr, "orlesk: --sheet needs a MODEL\n");
        return 2;
      }
      return runSheet({start, sheet});
    }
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
        if (!(one >> mode) || (one >> extra) || mode < 0 || mode >= orlesk::kModeCount) {
          std::fprintf(stderr, "orlesk: --modes takes numbers 0 to %d, not '%s'\n",
                       orlesk::kModeCount - 1, item.c_str());
          return 2;
        }
        options.modes.push_back(mode);
      }
      options.against = against;
      options.plot = plot;
      if (cli.count("--runs")) {
        long runs = 0;
        if (!parseWhole(runsText, runs) || runs < 1 || runs > 1000) {
          std::fprintf(stderr, "orlesk: --runs: '%s' is not a whole number from 1 to 1000\n",
                       runsText.c_str());
          return 2;
        }
        options.runs = int(runs);
        if (against.empty() && plot.empty()) {
          std::fprintf(stderr, "orlesk: --runs is refused: it goes with --against or --plot\n");
          return 2;
        }
      }
      if (cli.count("--sphere")) return runSphereBench(options, sphereText, start.modelPath);
      if (!start.modelPath) {
        std::fprintf(stderr, "orlesk: --bench needs a MODEL\n");
        return 2;
      }
      options.modelName = std::filesystem::path(*start.modelPath).filename().string();
      return runBench(options);
    }
    if (headless) {
      if (scriptPath.empty()) {
        std::fprintf(stderr, "orlesk: --headless needs --script FILE or --script -\n");
        return 2;
      }
      return runHeadless(start, scriptPath);
    }
    return runWindow(start, screenGiven, fps);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Startup failed.\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orlesk: %s\n", e.what());
    return 1;
  }
}
