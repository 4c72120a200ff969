// The real window behind the Platform interface.
#pragma once

#include "shell/platform.h"
#include "shell/sdl_window.h"

namespace orlesk::shell {

class WindowPlatform : public Platform {
 public:
  explicit WindowPlatform(SdlWindow& window) : window_(window) {}
  void present(const ClientImage& image) override;
  void pause() override;
  Take takeMessage(Message& out) override;
  std::optional<std::string> openFile(const FileDialog& dialog,
                                      const std::string& startPath) override;
  bool openFileFailed() const override { return openFileFailed_; }
  void showError(const std::string& text) override;
  std::optional<double> clockSeconds() override;

 private:
  SdlWindow& window_;
  bool openFileFailed_ = false;
};

}  // namespace orlesk::shell
