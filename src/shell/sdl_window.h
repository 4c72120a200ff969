// The one program window on SDL2: a software surface the client image is
// copied into, one platform event taken per call, and modal error boxes.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "scene/result.h"
#include "shell/client_image.h"
#include "shell/message.h"

namespace orlesk::shell {

class SdlWindow {
 public:
  SdlWindow() = default;
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Pixel size of display 0. Connects to the display, and open() then uses
  // the same connection.
  Result primaryDisplaySize(int& width, int& height);

  // Title "Orlesk SSE2", client area exactly clientWidth x clientHeight at
  // the screen's top-left corner, fixed size, shown. Only one open per object.
  Result open(int clientWidth, int clientHeight);

  // Takes at most one pending event; false when none is pending.
  bool pollMessage(Message& out);
  // Waits up to timeoutMs (forever when negative) for one event; the thread
  // sleeps in the meantime.
  bool waitMessage(Message& out, int timeoutMs);
  // The path of the file in the last DropFile message.
  const std::string& droppedPath() const { return droppedPath_; }

  // The display mode's refresh rate in Hz; 0 when the display does not say.
  int refreshRate() const;

  // Copies the image to the window, clipped to the smaller of the two. The
  // image is shown again when the window is uncovered while a box is up, so
  // it must outlive the window or the next present.
  void present(const ClientImage& image);

  // Error box owned by the window (by no window before open). While it is
  // up the window keeps its picture and a quit request (the close box,
  // SIGINT, SIGTERM) closes the box; the next message is then Close.
  void showError(const std::string& text);
  static void showErrorWithoutWindow(const std::string& text);

  // Called about every 50 ms while a dialog program is up: repaints the
  // window, drops its input, and returns false once a quit was requested.
  bool serviceWhileModal();

 private:
  class DisplayCall;
  Result startVideo();
  // The one deadline of the waits for the display before the window is open.
  std::chrono::steady_clock::time_point watchDeadline();
  // Ends the program when a talk with the display (polling, presenting)
  // hangs after the window is open.
  void startStallWatch();

  SDL_Window* window_ = nullptr;
  bool videoStarted_ = false;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::atomic<int64_t> callSince_{0};  // steady clock ticks; 0: no talk under way
  std::atomic<bool> stopWatch_{false};
  std::thread stallWatch_;
  bool quitRequested_ = false;
  const ClientImage* shown_ = nullptr;
  std::string droppedPath_;
};

}  // namespace orlesk::shell
