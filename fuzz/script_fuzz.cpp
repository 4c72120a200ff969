// Random script text through the parser, and what it parses to through the
// runner: a small scene on the smallest screen, every command it names, with
// every output sent to the scratch folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "shell/app.h"
#include "shell/headless.h"
#include "shell/label.h"
#include "shell/script.h"

namespace {

using namespace orlesk::shell;

// A name that stays in the scratch folder and spares the start model.
std::string confined(const std::string& name) {
  std::string out = "o";
  for (char c : name) out += c == '/' ? '_' : c;
  return out;
}

StartOptions startOptions() {
  StartOptions start;
  start.screenWidth = 640;
  start.screenHeight = 480;
  start.seed = 7;
  start.threads = 1;
  start.modelPath = orlesk::fuzz::smallModel();
  return start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The check that keeps nothing and the parse that keeps every line agree.
  const orlesk::Result checked = checkScript(text);
  std::vector<ScriptLine> lines;
  const orlesk::Result parsed = parseScript(text, lines);
  if (checked.ok != parsed.ok || checked.error != parsed.error) std::abort();
  if (!parsed) return 0;

  // A run of a few frames per line, at most a few dozen lines.
  if (lines.size() > 48) lines.resize(48);
  for (ScriptLine& line : lines) {
    if (line.frames > 2) line.frames = 2;
    if (!line.file.empty()) line.file = confined(line.file);
    if (line.answer) *line.answer = confined(*line.answer);
  }
  StartOptions start = startOptions();
  // The maps depend only on the start: built once, by a first start-up.
  static const std::unique_ptr<App> first = [] {
    static HeadlessPlatform none({});
    static LabelRenderer noLabel;
    auto app = std::make_unique<App>(none, noLabel);
    if (app->startUp(startOptions())) std::abort();
    return app;
  }();
  start.mapsFrom = &first->scene();
  HeadlessPlatform platform(std::move(lines));
  platform.takeLeadingDialogs();
  LabelRenderer label;  // no font: the label strip stays empty
  App app(platform, label);
  if (app.startUp(start)) std::abort();  // the start model always loads
  app.run();
  return 0;
}
