#include "shell/sdl_window.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "shell/file_dialog.h"
#include "shell/input_mapping.h"
#include "shell/x11_errors.h"

namespace orlesk::shell {
namespace {

// The message box's title when none is given: the platform's default one.
constexpr const char* kErrorCaption = "Error";

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool hasDisplay() {
  return !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty();
}

// A display server under load refuses some connections made in quick
// succession; a later attempt gets through. The waits add up to about a
// second.
constexpr int kRetryDelaysMs[] = {20, 40, 80, 120, 160, 200, 200, 200};

// The window library's own box, for machines without a dialog program. Its
// loop reads no quit request, so SIGINT and SIGTERM end the program the
// default way while it is up.
void showLibraryBox(SDL_Window* owner, const std::string& text) {
  struct sigaction plain {
  }, previousInt{}, previousTerm{};
  plain.sa_handler = SIG_DFL;
  sigaction(SIGINT, &plain, &previousInt);
  sigaction(SIGTERM, &plain, &previousTerm);
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kErrorCaption, text.c_str(), owner) != 0)
    std::fprintf(stderr, "%s\n", text.c_str());
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
}

// Without a display some box back-ends fail yet report success, so the text
// would be lost; it must still reach the user.
void showBox(SDL_Window* owner, const std::string& text, const DialogWait& waiting) {
  if (!hasDisplay()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  if (!runErrorBox(kErrorCaption, text, waiting)) showLibraryBox(owner, text);
}

Result sdlFailure(const char* what) { return failure(std::string(what) + ": " + SDL_GetError()); }

constexpr auto kDisplayAnswer = std::chrono::seconds(5);
constexpr auto kGrace = std::chrono::milliseconds(200);

// Watches the talks with the display server while it lives. A server that
// accepts the connection and then never answers would hold SDL forever, so
// after a few seconds the program gives up. SIGTERM and SIGINT are taken by
// the watch meanwhile and end the program: SDL would turn them into a quit
// request that nobody reads before the window is open.
class DisplayWatch {
 public:
  // Measuring the display and opening the window share one deadline.
  explicit DisplayWatch(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    thread_ = std::thread([this] { watch(); });
  }
  ~DisplayWatch() {
    done_ = true;
    thread_.join();
    // A signal that came meanwhile reaches SDL's handler now, as a quit.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    if (const int signal = caught_.load()) raise(signal);
  }
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;

 private:
  void watch() {
    const timespec step{0, 50 * 1000 * 1000};
    while (std::chrono::steady_clock::now() < deadline_) {
      if (done_) return;
      const int signal = sigtimedwait(&signals_, nullptr, &step);
      if (signal > 0) {
        // The display may just be answering: a window that opens within a
        // moment takes the signal as its close box, as it always would.
        for (int i = 0; i < 20 && !done_; ++i) std::this_thread::sleep_for(kGrace / 20);
        if (done_) {
          caught_ = signal;
          return;
        }
        // Ends the program the way the signal always would.
        std::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(signal);
        _exit(128 + signal);
      }
    }
    if (done_) return;
    static const char kText[] =
        "orlesk: cannot open the window: the display did not answer within 5 seconds "
        "(try --headless)\n";
    (void)!::write(2, kText, sizeof kText - 1);
    _exit(1);
  }

  std::chrono::steady_clock::time_point deadline_;
  sigset_t signals_{}, previous_{};
  std::atomic<bool> done_{false};
  std::atomic<int> caught_{0};
  std::thread thread_;
};

// Once the window is open, a talk with the display that does not end within
// this long means the server stopped answering.
constexpr auto kStalled = std::chrono::seconds(4);

}  // namespace

std::chrono::steady_clock::time_point SdlWindow::watchDeadline() {
  if (!deadline_) deadline_ = std::chrono::steady_clock::now() + kDisplayAnswer;
  return *deadline_;
}

void SdlWindow::startStallWatch() {
  stallWatch_ = std::thread([this] {
    while (!stopWatch_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const int64_t since = callSince_.load();
      if (since == 0) continue;
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      if (now - std::chrono::steady_clock::duration(since) < kStalled) continue;
      static const char kText[] =
          "orlesk: the display stopped answering for 4 seconds: the window ends\n";
      (void)!::write(2, kText, sizeof kText - 1);
      _exit(1);
    }
  });
}

// Marks a talk with the display for the stall watch while it lasts.
class SdlWindow::DisplayCall {
 public:
  explicit DisplayCall(SdlWindow& w) : w_(w) {
    w_.callSince_ = std::chrono::steady_clock::now().time_since_epoch().count();
  }
  ~DisplayCall() { w_.callSince_ = 0; }
  DisplayCall(const DisplayCall&) = delete;
  DisplayCall& operator=(const DisplayCall&) = delete;

 private:
  SdlWindow& w_;
};

SdlWindow::~SdlWindow() {
  if (stallWatch_.joinable()) {
    stopWatch_ = true;
    stallWatch_.join();
  }
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Result SdlWindow::startVideo() {
  if (videoStarted_) return {};
  // Only the configured display servers are tried, so that a refused
  // connection is not mistaken for a machine without a display (the window
  // library would fall back to an invisible driver). SDL_VIDEODRIVER set by
  // the user still takes precedence over this hint.
  std::string drivers;
  if (!environment("DISPLAY").empty()) drivers = "x11";
  if (!environment("WAYLAND_DISPLAY").empty()) drivers += drivers.empty() ? "wayland" : ",wayland";
  const bool userDriver = !environment("SDL_VIDEODRIVER").empty();
  if (drivers.empty() && !userDriver)
    return failure(
        "no display configured: neither DISPLAY nor WAYLAND_DISPLAY is set (try --headless)");
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  for (std::size_t attempt = 0;; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) break;
    if (attempt == std::size(kRetryDelaysMs)) {
      std::string where;
      if (!environment("DISPLAY").empty()) where = "DISPLAY=" + std::string(environment("DISPLAY"));
      if (!environment("WAYLAND_DISPLAY").empty())
        where += (where.empty() ? "WAYLAND_DISPLAY=" : ", WAYLAND_DISPLAY=") +
                 std::string(environment("WAYLAND_DISPLAY"));
      if (where.empty()) where = "SDL_VIDEODRIVER=" + std::string(environment("SDL_VIDEODRIVER"));
      return failure("the display (" + where + ") refused the connection, " +
                     std::to_string(attempt + 1) +
                     " attempts in about a second: " + SDL_GetError());
    }
    SDL_Delay(Uint32(kRetryDelaysMs[attempt]));
  }
  videoStarted_ = true;
  return {};
}

Result SdlWindow::primaryDisplaySize(int& width, int& height) {
  DisplayWatch watch(watchDeadline());
  if (Result started = startVideo(); !started) return started;
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(0, &bounds) != 0)
    return sdlFailure("cannot read the size of the primary display");
  width = bounds.w;
  height = bounds.h;
  return {};
}

Result SdlWindow::open(int clientWidth, int clientHeight) {
  if (window_) return failure("the window is already open");
  // The library's own pointer capture stays off; the display server still
  // sends a drag's moves and its release outside the window to it, so a drag
  // follows the pointer and ends where the button is let go. The surface is
  // plain memory, with no vertical sync.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  DisplayWatch watch(watchDeadline());
  if (Result started = startVideo(); !started) return started;
  // A window nobody can see would turn forever with no way to press Esc.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
    return failure("there is no display to show the window on (try --headless)");
  if (driver && std::strcmp(driver, "x11") == 0) passWakeupsToGoneWindows();
  window_ = SDL_CreateWindow("Orlesk SSE2", 0, 0, clientWidth, clientHeight, SDL_WINDOW_SHOWN);
  if (!window_) return sdlFailure("cannot create the window");
  if (!SDL_GetWindowSurface(window_)) {
    Result failed = sdlFailure("cannot get the window surface");
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return failed;
  }
  // Key presses are taken as key codes only; no character messages.
  SDL_StopTextInput();
  SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
  SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
  // Files dropped on the window open as the model.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  startStallWatch();
  return {};
}

namespace {

Message takeEvent(SDL_Event& event, std::string& droppedPath) {
  const Message m = messageFromSdlEvent(event);
  if (event.type == SDL_DROPFILE) {
    droppedPath = event.drop.file ? event.drop.file : "";
    SDL_free(event.drop.file);
  }
  return m;
}

}  // namespace

bool SdlWindow::pollMessage(Message& out) {
  if (quitRequested_) {
    quitRequested_ = false;
    out = {MessageKind::Close, 0, 0, 0};
    return true;
  }
  const DisplayCall call(*this);
  SDL_Event event;
  if (!SDL_PollEvent(&event)) return false;
  out = takeEvent(event, droppedPath_);
  return true;
}

bool SdlWindow::waitMessage(Message& out, int timeoutMs) {
  if (pollMessage(out)) return true;
  SDL_Event event;
  if (!(timeoutMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeoutMs)))
    return false;
  out = takeEvent(event, droppedPath_);
  return true;
}

int SdlWindow::refreshRate() const {
  SDL_DisplayMode mode{};
  const int display = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
  if (SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return std::max(0, mode.refresh_rate);
}

bool SdlWindow::serviceWhileModal() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    const Message m = takeEvent(event, droppedPath_);
    if (m.kind == MessageKind::Close) quitRequested_ = true;
    if (m.kind == MessageKind::Expose && shown_) present(*shown_);
  }
  return !quitRequested_;
}

void SdlWindow::present(const ClientImage& image) {
  if (!window_) return;
  const DisplayCall call(*this);
  shown_ = &image;
  // Fetched each time: the platform may replace the surface (e.g. after a
  // change of the window's size); when it does not, this is a lookup.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const int width = std::min(image.width, surface->w);
  const int height = std::min(image.height, surface->h);
  if (width <= 0 || height <= 0 ||
      image.pixels.size() < std::size_t(image.width) * std::size_t(image.height))
    return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
    for (int y = 0; y < height; ++y)
      std::memcpy(static_cast<uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch,
                  image.pixels.data() + std::size_t(y) * image.width, std::size_t(width) * 4);
  } else {
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, image.pixels.data(), image.width * 4,
                      surface->format->format, surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
}

void SdlWindow::showError(const std::string& text) {
  if (quitRequested_) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  showBox(window_, text, [this] { return serviceWhileModal(); });
}

void SdlWindow::showErrorWithoutWindow(const std::string& text) { showBox(nullptr, text, {}); }

}  // namespace orlesk::shell
