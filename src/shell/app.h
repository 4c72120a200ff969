// The program itself: start-up, the frame loop and the window procedure,
// written once over the Platform interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modelio/import.h"
#include "scene/render.h"
#include "scene/store.h"
#include "scene/workers.h"
#include "shell/client_image.h"
#include "shell/label.h"
#include "shell/message.h"
#include "shell/platform.h"
#include "shell/status.h"

namespace orlesk::shell {

inline constexpr const char* kModelFileError = "Not an 3d object file or read error.";
inline constexpr const char* kRawFileError = "Not an RAW 512X512 file or read error.";

struct StartOptions {
  int screenWidth = 1280;
  int screenHeight = 1024;
  std::optional<uint16_t> seed;
  std::optional<std::string> modelPath;  // none: ask with the open-file dialog
  int threads = 0;                       // frame renderer threads; 0: all cores
  bool simplify = true;                  // false: an imported mesh too large is refused
  std::string importer;                  // the import helper; empty: found beside the program
  // The zoom at start; none keeps the usual half the view height.
  std::optional<float> zoom;
  bool zoomToFit = false;
  bool window = false;  // a real window: its own commands and layout are on
  // A scene started with the same options: its maps are taken rather than
  // built again (they depend only on the start).
  const Scene* mapsFrom = nullptr;
};

// The window's frame rate: 0 draws as fast as it can, with the 2 ms pause.
struct Pacing {
  double fps = 60;
};

class App {
 public:
  App(Platform& platform, LabelRenderer& label);
  ~App();

  // Runs start-up; returns an exit code when the program must end before
  // the first frame (0 on cancel, 1 for a model file that cannot be read).
  std::optional<int> startUp(const StartOptions& options);
  // The frame loop; returns the exit code.
  int run();
  // The window's loop: frames at the pacing's rate while anything moves,
  // none while nothing can change; the window's own commands are on.
  int runWindow(const Pacing& pacing);

  // One frame: render, advance the rotation, show it. With `times`, the
  // stages' seconds are added to it, the copy into the client image too.
  void frame(FrameTimes* times = nullptr);
  void windowProcedure(const Message& message);

  Scene& scene() { return *scene_; }
  const ClientImage& client() const { return client_; }
  const StatusLine& status() const { return status_; }
  // True once an F8 export could not be written.
  bool exportFailed() const { return exportFailed_; }

 private:
  void loadSource();
  // The generator of the current source; sources 0 to 2 get the revolved object.
  void regenerateProfileObject();
  void rebuildMesh();
  void exportModels();
  void confirmExport();
  void loadRawTexture();
  void postQuit() { quitPosted_ = true; }
  void zoomIn();
  void zoomOut();
  // The zoom at which the whole mesh shows whatever its rotation.
  void zoomToFit();
  // The keys, wheel and file drops only the window has; true when taken.
  bool windowCommand(const Message& m);
  void dispatch(const Message& m);
  // Something other than a message changes the picture: a frame is due.
  bool animating() const;
  void savePicture();
  void openModel(const std::string& path);
  void drawHelp();
  void subdivide();
  // The platform's erase; in the window the label strip stays black.
  void erase();

  Platform& platform_;
  LabelRenderer& label_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Workers> workers_;
  ClientImage client_;
  bool quitPosted_ = false;
  bool windowCommands_ = false;  // only in the real window
  bool helpShown_ = false;
  bool idle_ = false;
  LabelRenderer::Bitmap help_;
  bool exportFailed_ = false;
  std::string rawPath_;  // the RAW dialog opens with the last chosen path
  std::vector<uint8_t> rawFileBuffer_;
  ImportedMesh imported_;        // mesh source 0 when the file was imported
  ImportOptions importOptions_;  // start-up's, for O too
  StatusLine status_;
  StatusNames names_;
};

}  // namespace orlesk::shell
