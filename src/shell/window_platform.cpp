#include "shell/window_platform.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>

#include "shell/client_image.h"
#include "shell/file_dialog.h"

namespace orlesk::shell {

void WindowPlatform::present(const ClientImage& image) { window_.present(image); }

void WindowPlatform::pause() { SDL_Delay(2); }

Take WindowPlatform::takeMessage(Message& out) {
  return window_.pollMessage(out) ? Take::Message : Take::None;
}

std::optional<std::string> WindowPlatform::openFile(const FileDialog& dialog,
                                                    const std::string& startPath) {
  std::optional<std::string> chosen;
  const Result r = runOpenFileDialog(dialog, startPath, chosen);
  openFileFailed_ = !r;
  if (!r) std::fprintf(stderr, "orlesk: %s\n", r.error.c_str());
  return chosen;
}

void WindowPlatform::showError(const std::string& text) { window_.showError(text); }

std::optional<double> WindowPlatform::clockSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace orlesk::shell
