/*
 * Turns the command line into one chosen kind of run with its settings, or into an exit code with
 * a message. CLI11 splits the arguments and keeps most values as plain text; small parsers with
 * range limits then judge that text. The shared start options are filled before the branches at
 * the end copy them into the bench or sheet settings, so a new shared setting must be read above
 * those branches. After an exit code the output may be half filled.
 */
#include "shell/options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "modelio/import.h"
#include "modelio/modelio.h"
#include "scene/render.h"
#include "shell/key_help.h"

namespace orlesk::shell {

namespace {

// The help texts of --frames, --threads and --fps repeat these first three limits as literals, so
// a changed limit needs its help line changed too.
constexpr long kMaxBenchFrames = 1000000;
constexpr int kMaxThreads = 256;
constexpr int kMaxFps = 1000;
constexpr double kMaxZoom = 1e6;

// A side too large for an int reads as the largest (or smallest) int, so
// that it is refused for its size rather than for its form.
bool readSide(std::istream& in, int& side) {
  in >> side;
  // On overflow the stream sets failbit yet stores the nearest int, while text that is no number
  // stores 0. Clearing the flag at the two extremes lets 99999999999x480 pass as a form with w =
  // INT_MAX, and the kMaxSide check then gives the real reason.
  if (in.fail() && (side == INT_MAX || side == INT_MIN)) in.clear();
  return bool(in);
}

// Reads number, letter, number, then expects nothing more: 640x480 passes, 640x480p fails because
// extra finds the p. Stream reads skip spaces, so "640 x 480" passes too. A negative side is well
// formed here and falls to the minimum check in parseOptions.
bool parseScreen(const std::string& text, int& w, int& h) {
  char x = 0, extra = 0;
  std::istringstream in(text);
  return readSide(in, w) && (in >> x) && readSide(in, h) && (x == 'x' || x == 'X') &&
         !(in >> extra);
}

// fit, or a decimal number above 0 up to kMaxZoom (no hex, no inf or nan).
bool parseZoom(const std::string& text, StartOptions& start) {
  if (text == "fit") {
    start.zoomToFit = true;
    return true;
  }
  // strtod by itself would also take leading spaces, hex, inf and nan; this character set shuts
  // them out before it runs.
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // The end test refuses leftovers, as in 1-2 or 1.5e, where strtod stops early.
  if (end != text.c_str() + text.size() || errno == ERANGE || !(value > 0 && value <= kMaxZoom))
    return false;
  start.zoom = float(value);
  return true;
}

}  // namespace

// Decimal only: a leading zero is no sign of octal.
bool parseWhole(const std::string& text, long& value) {
  // strtoll consumes nothing from an empty string, so the end test alone would pass it as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // "12x" stops short of the end and is refused, as is a number past the range of long long, for
  // which strtoll returns a clamped value and sets ERANGE. A refusal leaves value as it was.
  if (end != text.c_str() + text.size() || errno == ERANGE) return false;
  value = long(v);
  return true;
}

namespace {

bool parseFrames(const std::string& text, long& frames) {
  long value = 0;
  if (!parseWhole(text, value) || value < 1 || value > kMaxBenchFrames) return false;
  frames = value;
  return true;
}

// A whole number of threads from 1 to kMaxThreads, in the forms --frames takes.
bool parseThreads(const std::string& text, int& threads) {
  long value = 0;
  // The range is tested on the long, before the cast, so narrowing to int cannot change the
  // number.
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

}  // namespace

std::optional<int> parseOptions(int argc, const char* const* argv, Options& out) {
  CLI::App cli{"orlesk: a software 3D rendering test bench", "orlesk"};
  // CLI11 fills these through references during parse. Being text, they take any value, so form
  // and range are judged below and a refusal can quote what was typed.
  std::string screen, scriptPath, modes, model, sheet;
  std::string seed, framesText;
  std::string threadsText, fpsText, zoomText;
  std::string against, plot, sphereText, runsText;
  long frames = 200;
  bool headless = false, bench = false, csv = false, listFormats = false, noSimplify = false;
  cli.set_version_flag("--version", std::string("orlesk ") + ORLESK_VERSION);
  cli.footer(kKeyHelp);
  // The names given here are looked up again by cli.count below, which throws for a name that was
  // not added: rename both together.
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
  // parse throws for --help and --version as well as for bad arguments. cli.exit prints the text
  // and gives 0 for those two; CLI11's various error codes all become 2.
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

  StartOptions& start = out.start;
  start.simplify = !noSimplify;
  out.screenGiven = !screen.empty();
  if (out.screenGiven) {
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
  // cli.count tells an option given with empty text from one left out, which the string alone
  // cannot.
  if (cli.count("--seed")) {
    // Only the low 16 bits matter: the counter reads wrap at 65536.
    uint64_t value = 0;
    const char* end = seed.data() + seed.size();
    // from_chars takes no sign or leading space, and it must reach the end of the text, so -1 and
    // 7x are refused; a number past 64 bits comes back as a problem. Of 65541, the remainder below
    // keeps 5.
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
  const bool sheetGiven = cli.count("--sheet") > 0;
  if (sheetGiven && sheet.empty()) {
    std::fprintf(stderr, "orlesk: --sheet takes the name of the PNG to write\n");
    return 2;
  }
  // The branches at the end test sheet, then bench, then headless, and the first that fits
  // returns. Without this sum, --sheet with --bench would draw the sheet and drop the bench
  // without a word.
  if (int(sheetGiven) + int(bench) + int(headless) > 1) {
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
  // An unset modelPath, not an empty one, is what the sheet and bench branches take for a missing
  // MODEL; headless and window runs go on without it.
  if (!model.empty()) start.modelPath = model;
  if (cli.count("--script") && !headless) {
    std::fprintf(stderr, "orlesk: --script is refused: it goes with --headless\n");
    return 2;
  }
  if (cli.count("--fps")) {
    long value = 0;
    // The value is judged before the kind of run, so --fps 5000 with --bench is refused for its
    // size. 0 is in range and gets stored, which keeps it apart from an empty out.fps.
    if (!parseWhole(fpsText, value) || value < 0 || value > kMaxFps) {
      std::fprintf(stderr, "orlesk: --fps: '%s' is not a whole number from 0 to %d\n",
                   fpsText.c_str(), kMaxFps);
      return 2;
    }
    if (headless || bench || sheetGiven) {
      std::fprintf(stderr, "orlesk: --fps is refused: it paces the window\n");
      return 2;
    }
    out.fps = double(value);
  }
  if (cli.count("--zoom") && !parseZoom(zoomText, start)) {
    std::fprintf(stderr, "orlesk: --zoom takes fit or a number above 0 up to %g, not '%s'\n",
                 kMaxZoom, zoomText.c_str());
    return 2;
  }

  if (sheetGiven) {
    if (!start.modelPath) {
      std::fprintf(stderr, "orlesk: --sheet needs a MODEL\n");
      return 2;
    }
    out.run = Options::Run::Sheet;
    out.sheet = {start, sheet};
    return std::nullopt;
  }
  if (bench) {
    BenchOptions& options = out.bench;
    options.start = start;
    options.frames = frames;
    options.csv = csv;
    std::istringstream list(modes);
    // Empty --modes text gives no items and leaves the list empty. "0,,2" holds an empty item, on
    // which the number read fails, so it is refused; "0,2," passes, as getline yields nothing
    // after the last comma. Order and repeats are kept.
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
    // Tested before the MODEL check, so a sphere bench needs no MODEL. The face counts go on as
    // typed, for the taker of sphereText to parse, and modelName is not set.
    if (cli.count("--sphere")) {
      out.run = Options::Run::SphereBench;
      out.sphereText = sphereText;
      return std::nullopt;
    }
    if (!start.modelPath) {
      std::fprintf(stderr, "orlesk: --bench needs a MODEL\n");
      return 2;
    }
    options.modelName = std::filesystem::path(*start.modelPath).filename().string();
    out.run = Options::Run::Bench;
    return std::nullopt;
  }
  if (headless) {
    // A lone "-" is not empty, so it passes and goes on unchanged as the script path.
    if (scriptPath.empty()) {
      std::fprintf(stderr, "orlesk: --headless needs --script FILE or --script -\n");
      return 2;
    }
    out.run = Options::Run::Headless;
    out.scriptPath = scriptPath;
    return std::nullopt;
  }
  out.run = Options::Run::Window;
  return std::nullopt;
}

}  // namespace orlesk::shell
