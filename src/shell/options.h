// The command line, read into what the run needs without ending the process.
#pragma once

#include <optional>
#include <string>

#include "shell/app.h"
#include "shell/bench.h"
#include "shell/sheet.h"

namespace orlesk::shell {

inline constexpr int kMinWidth = 640, kMinHeight = 480, kMaxSide = 16384;

struct Options {
  enum class Run { Window, Headless, Bench, SphereBench, Sheet };
  Run run = Run::Window;
  StartOptions start;
  bool screenGiven = false;   // without --screen the window measures the display
  std::string scriptPath;     // Headless
  BenchOptions bench;         // Bench, SphereBench; its start is `start`
  std::string sphereText;     // SphereBench: the face counts as given
  SheetOptions sheet;         // Sheet; its start is `start`
  std::optional<double> fps;  // Window: frames a second (0: unpaced); none: the display's rate
};

// A whole number in decimal, signed, within a long.
bool parseWhole(const std::string& text, long& value);

// Reads argv into `out`. Returns nothing to go on, or the exit code to end
// with: 0 after --help or --version (printed), 2 for a refusal (said on
// standard error).
std::optional<int> parseOptions(int argc, const char* const* argv, Options& out);

}  // namespace orlesk::shell
