#include "shell/app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "maps/lights.h"
#include "maps/textures.h"
#include "modelio/import.h"
#include "modelio/modelio.h"
#include "profile/profile.h"
#include "scene/mesh_edits.h"
#include "scene/prepare.h"
#include "scene/render.h"
#include "scene/texture_scroll.h"
#include "shell/file_dialog.h"

namespace orlesk::shell {

App::App(Platform& platform, LabelRenderer& label) : platform_(platform), label_(label) {}

// The helpers end before the buffers are freed: unmapping memory while they
// live makes the system flush its translations on every core they ran on.
App::~App() { workers_.reset(); }

std::optional<int> App::startUp(const StartOptions& options) {
  scene_ = makeScene(uint16_t(options.screenWidth), uint16_t(options.screenHeight));
  Scene& s = *scene_;
  if (options.seed) s.timestampCounter = {true, *options.seed};
  workers_ = std::make_unique<Workers>(options.threads > 0 ? options.threads : Workers::allCores());
  setRenderThreads(s, workers_.get());
  // Sized and filled with the class background: the window as shown and
  // erased.
  resizeClient(client_, s.screenWidth, s.viewHeight + kLabelStripHeight);

  s.profileParams = {};
  initControlPoints(s);

  std::string path;
  if (options.modelPath) {
    path = *options.modelPath;
  } else {
    auto chosen = platform_.openFile(kModelFileDialog, "");
    if (!chosen) return 0;
    path = *chosen;
  }
  ImportOptions importOptions;
  importOptions.simplify = options.simplify;
  importOptions.importer = options.importer;
  const Result read = readModelFile(s, path, importOptions, imported_);
  if (!read.ok) {
    std::fprintf(stderr, "orlesk: %s\n", read.error.c_str());
    platform_.showError(kModelFileError);
    return 1;
  }
  eraseClient(client_);
  if (s.modelFileKind == kImportedModelKind && imported_.facesBefore != 0) {
    const std::string said = simplifiedText(imported_);
    std::printf("%s: %s\n", path.c_str(), said.c_str());
    std::fflush(stdout);
    status_.confirm(said, platform_.clockSeconds());
  }
  names_.modelFile = std::filesystem::path(path).filename().string();
  prepareMesh(s);
  normalizeLights(s);
  buildMaps(s, true);
  generateTexCoords(s);
  fillTextureStripes(s);
  return std::nullopt;
}

void App::frame(FrameTimes* times) {
  Scene& s = *scene_;
  takeViewRows(client_, s);
  renderFrame(s, times);
  s.rotationAngle[s.rotationAxis] = (s.rotationAngle[s.rotationAxis] + s.autoRotateStep) % 256;
  const auto copyStart = std::chrono::steady_clock::now();
  // A banded frame has copied its rows as it drew them.
  if (!s.viewRowsTaken) copyView(client_, s);
  if (isProfileSource(s.MeshSource)) {
    redrawPanel(s);
    copyPanel(client_, s);
  }
  if (times != nullptr)
    times->copy +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - copyStart).count();
  const int labelWidth = label_.draw(client_, modeName(s.RenderMode), 10, 10);
  status_.draw(client_, label_, s, names_, platform_.clockSeconds(), 10 + labelWidth);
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
        windowProcedure(m);
        break;
    }
  }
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
  eraseClient(client_);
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
          s.zoom *= Scene::zoomInFactor;
          break;
        case vk::F4:
        case vk::Subtract:
          s.zoom *= Scene::zoomOutFactor;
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
          subdivideMesh(s);
          rebuildMesh();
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
      eraseClient(client_);
      break;
    case MessageKind::Other:
      break;
  }
}

}  // namespace orlesk::shell
