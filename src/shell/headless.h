// The headless runner: the same start-up and frame loop as the window, with
// messages replayed from a script and the picture kept in memory.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "scene/store.h"
#include "shell/platform.h"
#include "shell/script.h"

namespace orlesk::shell {

class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(std::vector<ScriptLine> lines);

  // Dialog lines that open the script answer the start-up dialog.
  void takeLeadingDialogs();

  void present(const ClientImage&) override {}
  void pause() override {}
  std::optional<int> betweenFrames(App& app) override;
  Take takeMessage(Message& out) override;
  std::optional<std::string> openFile(const FileDialog& dialog,
                                      const std::string& startPath) override;
  void showError(const std::string& text) override;

 private:
  bool act(App& app, const ScriptLine& line);

  std::vector<ScriptLine> lines_;
  std::size_t next_ = 0;
  long framesLeft_ = 0;
  std::deque<std::optional<std::string>> dialogs_;
};

// One "name value" line per setting.
std::string stateText(const Scene& scene);

}  // namespace orlesk::shell
