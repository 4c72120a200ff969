// The one small interface between the frame loop and the outside world: a
// real window (SDL2) or the headless runner stands behind it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/message.h"

namespace orlesk::shell {

struct ClientImage;
struct FileDialog;
class App;

enum class Take { None, Message, EndOfInput };

class Platform {
 public:
  virtual ~Platform() = default;
  // Shows the client area as it stands after a frame.
  virtual void present(const ClientImage& image) = 0;
  // The pause of every frame.
  virtual void pause() = 0;
  // Work that is not a message and happens between frames (the runner's
  // screenshots and dumps); then at most one message is taken. An exit code
  // ends the program there.
  virtual std::optional<int> betweenFrames(App& /*app*/) { return std::nullopt; }
  virtual Take takeMessage(Message& out) = 0;
  // As takeMessage, but waits up to timeoutSeconds (forever when negative)
  // for one to come, without using the processor meanwhile.
  virtual Take waitMessage(Message& out, double /*timeoutSeconds*/) { return takeMessage(out); }
  // The path of the last DropFile message.
  virtual std::string droppedFile() const { return {}; }
  // A modal open-file dialog; nullopt on cancel or failure.
  virtual std::optional<std::string> openFile(const FileDialog& dialog,
                                              const std::string& startPath) = 0;
  // Whether the last dialog failed (and said why) rather than was cancelled.
  virtual bool openFileFailed() const { return false; }
  // Seconds on a steady clock, for the status line's frame time; none where
  // pictures must repeat exactly (headless).
  virtual std::optional<double> clockSeconds() { return std::nullopt; }
  // A modal error message owned by the window.
  virtual void showError(const std::string& text) = 0;
};

}  // namespace orlesk::shell
