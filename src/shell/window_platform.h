// The real window behind the Platform interface.
#pragma once

#include "shell/platform.h"
#include "shell/sdl_window.h"

namespace orlesk::shell {

class WindowPlatform : public Platform {
 public:
  explicit WindowPlatform(SdlWindow& window) : window_(window) {}
  void present(const ClientImage& image) override;
  // The 2 ms pause of every frame, unless frames are paced (setPaced).
  void pause() override;
  Take takeMessage(Message& out) override;
  Take waitMessage(Message& out, double timeoutSeconds) override;
  std::string droppedFile() const override { return window_.droppedPath(); }
  void setPaced(bool paced) { paced_ = paced; }
  std::optional<std::string> openFile(const FileDialog& dialog,
                                      const std::string& startPath) override;
  bool openFileFailed() const override { return openFileFailed_; }
  void showError(const std::string& text) override;
  std::optional<double> clockSeconds() override;

 private:
  SdlWindow& window_;
  bool openFileFailed_ = false;
  bool paced_ = false;
};

}  // namespace orlesk::shell
