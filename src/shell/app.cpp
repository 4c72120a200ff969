#include "shell/app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "maps/lights.h"
#include "maps/start_maps.h"
#include "maps/textures.h"
#include "modelio/import.h"
#include "modelio/modelio.h"
#include "profile/profile.h"
#include "scene/mesh_edits.h"
#include "scene/prepare.h"
#include "scene/render.h"
#include "scene/texture_scroll.h"
#include "shell/file_dialog.h"
#include "shell/key_help.h"
#include "shell/png_writer.h"
#include "shell/start_maps_data.h"

namespace orlesk::shell {

App::App(Platform& platform, LabelRenderer& label) : platform_(platform), label_(label) {}

// The helpers end before the buffers are freed: unmapping memory while they
// live makes the system flush its translations on every core they ran on.
App::~App() { workers_.reset(); }

std::optional<int> App::startUp(const StartOptions& options) {
  scene_ = makeScene(uint16_t(options.screenWidth), uint16_t(options.screenHeight));
  Scene& s = *scene_;
  windowCommands_ = options.window;
  if (options.seed) s.timestampCounter = {true, *options.seed};
  workers_ = std::make_unique<Workers>(options.threads > 0 ? options.threads : Workers::allCores());
  setRenderThreads(s, workers_.get());
  // Sized and filled with the class background: the window as shown and
  // erased.
  resizeClient(client_, s.screenWidth, s.viewHeight + kLabelStripHeight);
  if (windowCommands_) paintLabelStripBlack(client_);

  s.profileParams = {};
  initControlPoints(s);

  std::string path;
  if (options.modelPath) {
    path = *options.modelPath;
  } else {
    auto chosen = platform_.openFile(kModelFileDialog, "");
    if (!chosen) return platform_.openFileFailed() ? 1 : 0;
    path = *chosen;
  }
  importOptions_.simplify = options.simplify;
  importOptions_.importer = options.importer;
  const Result read = readModelFile(s, path, importOptions_, imported_);
  if (!read.ok) {
    std::fprintf(stderr, "orlesk: %s\n", read.error.c_str());
    platform_.showError(kModelFileError);
    return 1;
  }
  erase();
  if (s.modelFileKind == kImportedModelKind && imported_.facesBefore != 0) {
    const std::string said = simplifiedText(imported_);
    std::printf("%s: %s\n", path.c_str(), said.c_str());
    std::fflush(stdout);
    status_.confirm(said, platform_.clockSeconds());
  }
  names_.modelFile = std::filesystem::path(path).filename().string();
  prepareMesh(s);
  normalizeLights(s);
  if (options.mapsFrom != nullptr) {
    s.EnvMap = options.mapsFrom->EnvMap;
    s.LightMap = options.mapsFrom->LightMap;
    s.BumpMap = options.mapsFrom->BumpMap;
    s.randomState = options.mapsFrom->randomState;
  } else if (takeStartMaps(s, programStartMaps())) {
    buildBumpMap(s);
  } else {
    buildMaps(s, true);
  }
  generateTexCoords(s);
  fillTextureStripes(s);
  if (options.zoomToFit)
    zoomToFit();
  else if (options.zoom)
    s.zoom = *options.zoom;
  return std::nullopt;
}

void App::erase() {
  eraseClient(client_);
  if (windowCommands_) paintLabelStripBlack(client_);
}

void App::frame(FrameTimes* times) {
  Scene& s = *scene_;
  const auto start = std::chrono::steady_clock::now();
  takeViewRows(client_, s);
  renderFrame(s, times);
  s.rotationAngle[s.rotationAxis] = (s.rotationAngle[s.rotationAxis] + s.autoRotateStep) % 256;
  const auto copyStart = std::chrono::steady_clock::now();
  // A banded frame has copied its rows as it drew them.
  if (!s.viewRowsTaken) copyView(client_, s);
  viewCopied(client_, s);
  if (isProfileSource(s.MeshSource)) {
    redrawPanel(s);
    copyPanel(client_, s);
  }
  const auto copyEnd = std::chrono::steady_clock::now();
  if (times != nullptr) times->copy += std::chrono::duration<double>(copyEnd - copyStart).count();
  const int labelWidth = label_.draw(client_, modeName(s.RenderMode), 10, 10);
  status_.draw(client_, label_, s, names_, platform_.clockSeconds(), 10 + labelWidth,
               std::chrono::duration<double>(copyEnd - start).count(), idle_);
  if (helpShown_) drawHelp();
  platform_.present(client_);
  platform_.pause();
}

int App::run() {
  for (;;) {
    frame();
    if (auto code = platform_.betweenFrames(*this)) return *code;
    // A posted quit is the first message in the queue.
    if (quitPosted_) return 0;
    Message m;
    switch (platform_.takeMessage(m)) {
      case Take::None:
        break;
      case Take::EndOfInput:
        return 0;
      case Take::Message:
        dispatch(m);
        break;
    }
  }
}

bool App::animating() const { return scene_->autoRotateStep != 0 || scene_->trailMode != 0; }

int App::runWindow(const Pacing& pacing) {
  if (!(pacing.fps > 0)) return run();
  const double period = 1.0 / pacing.fps;
  const auto clock = [this] { return platform_.clockSeconds().value_or(0); };
  double nextFrame = clock();
  bool due = true;  // something changed since the last frame
  for (;;) {
    const double now = clock();
    if ((due || animating()) && now >= nextFrame) {
      // The status says "idle" on the last frame before the loop sleeps.
      idle_ = !animating();
      frame();
      due = false;
      // Late frames do not make up for lost time with a burst.
      nextFrame = nextFrame + period < now ? now : nextFrame + period;
    }
    double timeout = -1;  // nothing can change: sleep until a message comes
    bool statusWait = false;
    if (due || animating()) {
      timeout = std::max(0.0, nextFrame - clock());
    } else if (const std::optional<double> at = status_.changeDue()) {
      timeout = std::max(0.0, *at + 0.001 - clock());
      statusWait = true;
    }
    Message m;
    switch (platform_.waitMessage(m, timeout)) {
      case Take::None:
        if (statusWait) due = true;
        break;
      case Take::EndOfInput:
        return 0;
      case Take::Message:
        dispatch(m);
        if (quitPosted_) return 0;
        if (m.kind != MessageKind::Other) due = true;
        break;
    }
  }
}

void App::dispatch(const Message& m) {
  if (!windowCommands_) {
    windowProcedure(m);
    return;
  }
  if (windowCommand(m)) return;
  const bool panelShown = isProfileSource(scene_->MeshSource);
  windowProcedure(m);
  // The panel may have reached up into the label strip: it goes with it.
  if (panelShown && !isProfileSource(scene_->MeshSource)) paintLabelStripBlack(client_);
}

// A step that would leave the bounded range is not taken, so the view never
// becomes infinite and the other key always leads back.
void App::zoomIn() {
  Scene& s = *scene_;
  if (s.zoom * Scene::zoomInFactor <= Scene::zoomMax) s.zoom *= Scene::zoomInFactor;
}
void App::zoomOut() {
  Scene& s = *scene_;
  if (s.zoom * Scene::zoomOutFactor >= Scene::zoomMin) s.zoom *= Scene::zoomOutFactor;
}

void App::zoomToFit() {
  Scene& s = *scene_;
  // The projection is parallel: the farthest vertex from the centre of the
  // fitted mesh must stay within the view on every side of the centre.
  float radius = 0;
  for (std::size_t i = 0; i < s.vertexCount; ++i) {
    const Vertex& v = s.Vertices[i];
    radius = std::max(radius, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
  }
  const int reachX = std::min<int>(s.screenCentreX, int(s.screenWidth) - 1 - int(s.screenCentreX));
  const int reachY = std::min<int>(s.screenCentreY, int(s.viewHeight) - 1 - int(s.screenCentreY));
  const float reach = float(std::min(reachX, reachY) - 4);
  if (radius > 0 && reach > 0) s.zoom = std::clamp(reach / radius, Scene::zoomMin, Scene::zoomMax);
}

bool App::windowCommand(const Message& m) {
  Scene& s = *scene_;
  switch (m.kind) {
    case MessageKind::Wheel:
      for (int i = 0; i < std::abs(int(m.y)); ++i) m.y > 0 ? zoomIn() : zoomOut();
      return true;
    case MessageKind::DropFile:
      openModel(platform_.droppedFile());
      return true;
    case MessageKind::KeyDown:
      break;
    default:
      return false;
  }
  switch (m.key) {
    case vk::H:
      helpShown_ = !helpShown_;
      return true;
    case vk::P:
    case vk::PrintScreen:
      savePicture();
      return true;
    case vk::Home:
      zoomToFit();
      return true;
    case vk::Backspace:
      s.RenderMode = uint8_t((s.RenderMode + kModeCount - 1) % kModeCount);
      paintLabelStripBlack(client_);
      return true;
    case vk::O:
      if (auto chosen = platform_.openFile(kModelFileDialog, "")) openModel(*chosen);
      return true;
    default:
      return false;
  }
}

void App::subdivide() {
  Scene& s = *scene_;
  const auto vertices = s.vertexCount, faces = s.faceCount;
  subdivideMesh(s);
  if (windowCommands_ && s.vertexCount == vertices && s.faceCount == faces) {
    const std::string text =
        "the mesh is at the subdivision limit (" + std::to_string(vertices) + " vertices)";
    std::fprintf(stderr, "orlesk: %s\n", text.c_str());
    status_.confirm(text, platform_.clockSeconds());
  }
  rebuildMesh();
}

void App::openModel(const std::string& path) {
  Scene& s = *scene_;
  // What the model file is kept as goes aside, and back when the file is
  // refused; the readers and the importer leave the mesh as it was then.
  std::vector<uint8_t> image = std::move(s.modelFileBuffer);
  const uint8_t kind = s.modelFileKind;
  ImportedMesh imported;
  const Result read = readModelFile(s, path, importOptions_, imported);
  if (!read.ok) {
    s.modelFileBuffer = std::move(image);
    s.modelFileKind = kind;
    std::fprintf(stderr, "orlesk: %s\n", read.error.c_str());
    // The reason names the file by its path; the status line has room for
    // its name.
    const std::string name = std::filesystem::path(path).filename().string();
    std::string why = read.error;
    for (std::size_t at = 0; !path.empty() && (at = why.find(path, at)) != std::string::npos;
         at += name.size())
      why.replace(at, path.size(), name);
    status_.confirm(why.rfind("cannot ", 0) == 0 ? why : "cannot open " + why,
                    platform_.clockSeconds());
    return;
  }
  imported_ = std::move(imported);
  s.MeshSource = MeshSource::File;
  names_.modelFile = std::filesystem::path(path).filename().string();
  rebuildMesh();
  erase();
  if (s.modelFileKind == kImportedModelKind && imported_.facesBefore != 0)
    status_.confirm(simplifiedText(imported_), platform_.clockSeconds());
}

void App::savePicture() {
  // A name of this second, with a number added when it is taken: an
  // earlier picture is never replaced.
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "orlesk-%Y%m%d-%H%M%S", &local);
  std::string name = std::string(stamp) + ".png";
  std::error_code error;
  for (int n = 2; std::filesystem::exists(name, error) && n < 1000; ++n)
    name = std::string(stamp) + "-" + std::to_string(n) + ".png";
  if (const Result written = writePng(name, client_); !written) {
    std::fprintf(stderr, "orlesk: %s\n", written.error.c_str());
    status_.confirm("not saved: " + written.error, platform_.clockSeconds());
    return;
  }
  std::printf("saved %s\n", std::filesystem::absolute(name, error).c_str());
  std::fflush(stdout);
  status_.confirm("saved " + name, platform_.clockSeconds());
}

void App::drawHelp() {
  if (!label_.isOpen()) return;  // no font, no text to show
  if (help_.pixels.empty()) {
    // Built the first time it is shown: the key column, then the texts.
    struct Row {
      std::string keys, text;
      bool heading = false;
    };
    std::vector<Row> rows;
    std::string_view all = kKeyHelp;
    while (!all.empty()) {
      const std::size_t end = all.find('\n');
      std::string_view line = all.substr(0, end);
      all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
      if (!line.empty() && line[0] != ' ') {  // a heading, across both columns
        rows.push_back({"", std::string(line), true});
        continue;
      }
      const std::size_t start = line.find_first_not_of(' ');
      if (start == std::string_view::npos) continue;
      line.remove_prefix(start);
      const std::size_t gap = start > 2 ? 0 : line.find("  ");
      if (start > 2 || gap == std::string_view::npos) {
        rows.push_back({"", std::string(line)});
        continue;
      }
      const std::size_t text = line.find_first_not_of(' ', gap);
      rows.push_back({std::string(line.substr(0, gap)), std::string(line.substr(text))});
    }
    int keysWidth = 0, textWidth = 0;
    for (const Row& r : rows)
      if (!r.heading) {
        keysWidth = std::max(keysWidth, label_.textWidth(r.keys));
        textWidth = std::max(textWidth, label_.textWidth(r.text));
      }
    constexpr int kPad = 12, kColumnGap = 16;
    const int line = label_.lineHeight() + 2;
    help_.width = kPad * 2 + keysWidth + kColumnGap + textWidth;
    help_.height = kPad * 2 + line * int(rows.size());
    help_.pixels.assign(std::size_t(help_.width) * help_.height, 0x00FFFFFF);
    ClientImage box;
    box.width = help_.width;
    box.height = help_.height;
    box.pixels = std::move(help_.pixels);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int y = kPad + line * int(i);
      const bool heading = rows[i].heading;
      if (!heading) LabelRenderer::blit(box, label_.render(rows[i].keys), kPad, y, 0, box.width);
      LabelRenderer::blit(box, label_.render(rows[i].text),
                          heading ? kPad : kPad + keysWidth + kColumnGap, y, 0, box.width);
    }
    for (int x = 0; x < box.width; ++x) box.pixels[x] = box.pixels[box.pixels.size() - 1 - x] = 0;
    for (int y = 0; y < box.height; ++y)
      box.pixels[std::size_t(y) * box.width] = box.pixels[std::size_t(y + 1) * box.width - 1] = 0;
    help_.pixels = std::move(box.pixels);
  }
  // Over the view only: the label strip keeps what the status line drew.
  LabelRenderer::blit(client_, help_, 20, kLabelStripHeight + 10, 0, client_.width);
}

void App::rebuildMesh() {
  prepareMesh(*scene_);
  generateTexCoords(*scene_);
}

void App::loadSource() {
  Scene& s = *scene_;
  switch (s.MeshSource) {
    case MeshSource::File: {
      // An imported mesh is kept, never read again from the disk.
      if (s.modelFileKind == kImportedModelKind) {
        useImportedMesh(s, imported_);
        break;
      }
      // The image parsed at start-up parses again the same way.
      const Result r = readModel(s, s.modelFileBuffer);
      if (!r.ok) std::fprintf(stderr, "orlesk: model file: %s\n", r.error.c_str());
      break;
    }
    case MeshSource::BuiltInObject:
      loadBuiltInObject(s);
      break;
    case MeshSource::Tetrahedron:
      loadBuiltInTetrahedron(s);
      break;
    case MeshSource::Revolved:
    case MeshSource::Tube:
    case MeshSource::TubeAndRevolved:
      redrawPanel(s);
      regenerateProfileObject();
      break;
  }
}

void App::regenerateProfileObject() {
  Scene& s = *scene_;
  // Any source other than the tube objects builds the revolved one: a point
  // drag still under way after F2 has left the profile sources does too.
  if (s.MeshSource == MeshSource::Tube)
    buildTubeObject(s);
  else if (s.MeshSource == MeshSource::TubeAndRevolved)
    buildTubeAndRevolvedObject(s);
  else
    buildRevolvedObject(s);
}

void App::exportModels() {
  const Scene& s = *scene_;
  // The window says nothing of a failure; standard error and a headless
  // run's exit code do.
  bool complete = true;
  for (const Result& r : {writeAscModel(s, "object.asc"), write3dsModel(s, "object.3ds")}) {
    if (r.ok) continue;
    std::fprintf(stderr, "orlesk: %s\n", r.error.c_str());
    exportFailed_ = true;
    complete = false;
  }
  if (complete) confirmExport();
}

void App::confirmExport() {
  std::error_code error;
  const auto asc = std::filesystem::absolute("object.asc", error);
  const auto threeDs = std::filesystem::absolute("object.3ds", error);
  std::printf("exported %s and %s\n", asc.c_str(), threeDs.c_str());
  std::fflush(stdout);
  status_.confirm("exported object.asc and object.3ds", platform_.clockSeconds());
}

void App::loadRawTexture() {
  auto chosen = platform_.openFile(kRawFileDialog, rawPath_);
  if (!chosen) return;
  rawPath_ = *chosen;
  const Result r = loadRawTextureFile(rawPath_, *scene_, rawFileBuffer_);
  if (!r.ok) {
    std::fprintf(stderr, "orlesk: %s: %s\n", rawPath_.c_str(), r.error.c_str());
    platform_.showError(kRawFileError);
    return;
  }
  names_.rawTexture = std::filesystem::path(rawPath_).filename().string();
  erase();
}

void App::windowProcedure(const Message& m) {
  Scene& s = *scene_;
  switch (m.kind) {
    case MessageKind::KeyDown:
      switch (m.key) {
        case vk::Space:
          s.RenderMode = uint8_t((s.RenderMode + 1) % kModeCount);
          paintLabelStripBlack(client_);
          break;
        case vk::Tab:
          randomizeLights(s);
          normalizeLights(s);
          buildMaps(s, false);
          break;
        case vk::F1:
          s.trailMode = uint8_t(~s.trailMode);
          break;
        case vk::F2:
          s.MeshSource = nextMeshSource(s.MeshSource);
          loadSource();
          rebuildMesh();
          break;
        case vk::F3:
        case vk::Add:
          zoomIn();
          break;
        case vk::F4:
        case vk::Subtract:
          zoomOut();
          break;
        case vk::F5:
          s.texCoordKind = uint8_t((s.texCoordKind + 1) % 4);
          generateTexCoords(s);
          break;
        case vk::F6:
          s.bumpKind = uint8_t((s.bumpKind + 1) % 2);
          buildBumpMap(s);
          break;
        case vk::F7:
          s.textureKind = uint8_t((s.textureKind + 1) % 3);
          names_.rawTexture.clear();
          if (s.textureKind == 0)
            fillTextureStripes(s);
          else if (s.textureKind == 1)
            fillTextureXor(s);
          else
            fillTextureWhite(s);
          buildBumpMap(s);
          break;
        case vk::F8:
          exportModels();
          break;
        case vk::F9:
          if (isProfileSource(s.MeshSource)) {
            s.selectedProfile = uint8_t((s.selectedProfile + 1) % 2);
            redrawPanel(s);
            regenerateProfileObject();
          }
          break;
        case vk::F11:
          s.autoRotateStep = (s.autoRotateStep + 1) & 1;
          break;
        case vk::F12:
          s.rotationAxis = uint8_t(s.rotationAxis + 1 == 3 ? 0 : s.rotationAxis + 1);
          break;
        case 'D':
          displaceVertices(s);
          rebuildMesh();
          break;
        case 'T':
          subdivide();
          break;
        case 'X':
          loadRawTexture();
          break;
        case vk::Escape:
          postQuit();
          break;
        default:  // Up and every other key: taken, nothing happens
          break;
      }
      break;
    case MessageKind::MouseMove: {
      // Both drags can be under way (a second press without a release): the
      // object is built once for the move, from both changes.
      bool reshaped = false;
      if (s.paramDragActive && isProfileSource(s.MeshSource)) {
        s.profileParams[s.selectedProfile][0] = uint32_t(m.x) & 255;
        s.profileParams[s.selectedProfile][1] = uint32_t(uint16_t(m.y - 30)) & 255;
        reshaped = true;
      }
      if (s.pointDragActive) {
        const PanelOrigin panel = panelOrigin(s);
        if (m.x >= int16_t(panel.x) && m.y >= int16_t(panel.y)) {
          // A pointer past the panel's right or bottom edge (outside the
          // client area) holds the point on that edge: the panel drawing
          // relies on every position lying within 0 to 399.
          const int px = int16_t(m.x - panel.x);
          const int py = int16_t(m.y - panel.y);
          const uint32_t packed = uint32_t(std::clamp(py, 0, kPanelSize - 1)) << 16 |
                                  uint32_t(std::clamp(px, 0, kPanelSize - 1));
          if (s.selectedPoint < kAxisPointA)
            s.controlPoints[s.selectedPoint % s.controlPoints.size()] = packed;
          else
            s.axisPoints[(s.selectedPoint - kAxisPointA) & 1] = packed;
        }
        reshaped = true;
      }
      if (reshaped) {
        redrawPanel(s);
        regenerateProfileObject();
      }
      if (s.textureDragActive) {
        const int16_t lastX = int16_t(s.lastDragPosition & 0xFFFF);
        const int16_t lastY = int16_t(s.lastDragPosition >> 16);
        const int dx = int16_t(lastX - m.x), dy = int16_t(lastY - m.y);
        s.lastDragPosition = (uint32_t(uint16_t(m.y)) << 16) | uint16_t(m.x);
        scrollTexture(s, dx, dy);
      }
      break;
    }
    case MessageKind::LeftDown:
      if (isProfileSource(s.MeshSource)) {
        const PanelOrigin panel = panelOrigin(s);
        const int px = int16_t(m.x - panel.x);
        const int py = int16_t(m.y - panel.y);
        if (px >= 0 && px < kPanelSize && py >= 0 && py < kPanelSize) {
          const uint32_t id = panelPointAt(s, px, py);
          if (id != kNoPoint) {
            s.selectedPoint = id;
            s.pointDragActive = 1;
          }
        } else {
          s.paramDragActive = 1;
        }
      }
      break;
    case MessageKind::LeftUp:
      s.paramDragActive = 0;
      s.pointDragActive = 0;
      break;
    case MessageKind::RightDown:
      s.textureDragActive = 1;
      s.lastDragPosition = (uint32_t(uint16_t(m.y)) << 16) | uint16_t(m.x);
      break;
    case MessageKind::RightUp:
      s.textureDragActive = 0;
      break;
    case MessageKind::Close:
      postQuit();
      break;
    case MessageKind::Expose:
      erase();
      break;
    case MessageKind::Other:
    case MessageKind::Wheel:
    case MessageKind::DropFile:
      break;
  }
}

}  // namespace orlesk::shell
