/*
 * Passes the Platform calls on to an SdlWindow, which it holds by reference and which must
 * therefore outlive it. Besides that it keeps two flags: whether frames are paced elsewhere, and
 * whether the last file dialog failed.
 */
#include "shell/window_platform.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "shell/client_image.h"
#include "shell/file_dialog.h"

namespace orlesk::shell {

void WindowPlatform::present(const ClientImage& image) { window_.present(image); }

void WindowPlatform::pause() {
  if (!paced_) SDL_Delay(2);
}

Take WindowPlatform::takeMessage(Message& out) {
  return window_.pollMessage(out) ? Take::Message : Take::None;
}

Take WindowPlatform::waitMessage(Message& out, double timeoutSeconds) {
  // Rounded up: a wake-up a little early would only wait again.
  const int ms = timeoutSeconds < 0 ? -1 : int(std::ceil(timeoutSeconds * 1000.0));
  return window_.waitMessage(out, ms) ? Take::Message : Take::None;
}

std::optional<std::string> WindowPlatform::openFile(const FileDialog& dialog,
                                                    const std::string& startPath) {
  std::optional<std::string> chosen;
  // The callback keeps the window serviced while the dialog runs.
  const Result r =
      runOpenFileDialog(dialog, startPath, chosen, [this] { return window_.serviceWhileModal(); });
  // Set on every call, so a later dialog that succeeds clears an earlier failure.
  openFileFailed_ = !r;
  if (!r) std::fprintf(stderr, "orlesk: %s\n", r.error.c_str());
  return chosen;
}

void WindowPlatform::showError(const std::string& text) { window_.showError(text); }

std::optional<double> WindowPlatform::clockSeconds() {
  // A steady clock has an arbitrary start: only differences between readings mean anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace orlesk::shell
