/*
 * Plays a parsed script in place of a user. One cursor, next_, walks the lines: betweenFrames
 * carries out the output and dialog lines up to the next message or frame count, and takeMessage
 * then counts off the frames or hands over the message. Dialog answers wait in a queue that
 * openFile drains, so an answer has to stand in the script before the message that opens its
 * dialog. Screenshots, dumps and state listings show the app as it is when their line is reached.
 */
#include "shell/headless.h"

#include <cstdio>
#include <cstring>

#include "modelio/modelio.h"
#include "shell/app.h"
#include "shell/dump_tables.h"
#include "shell/png_writer.h"

namespace orlesk::shell {

HeadlessPlatform::HeadlessPlatform(std::vector<ScriptLine> lines) : lines_(std::move(lines)) {}

// Stops at the first line of another kind; a Dialog line further on is queued by act in its turn.
void HeadlessPlatform::takeLeadingDialogs() {
  while (next_ < lines_.size() && lines_[next_].kind == ScriptLine::Kind::Dialog)
    dialogs_.push_back(lines_[next_++].answer);
}

std::optional<int> HeadlessPlatform::betweenFrames(App& app) {
  // Lines after a frame count wait until takeMessage has counted it down to zero.
  if (framesLeft_ > 0) return std::nullopt;
  while (next_ < lines_.size()) {
    const ScriptLine& line = lines_[next_];
    // A message stays under the cursor for takeMessage, which takes the line there without looking
    // at its kind.
    if (line.kind == ScriptLine::Kind::Message) break;
    ++next_;
    if (line.kind == ScriptLine::Kind::Frames) {
      // A count of 3 makes the next three takeMessage calls return None; a count of zero or less
      // is passed over.
      framesLeft_ = line.frames;
      if (framesLeft_ > 0) break;
      continue;
    }
    if (!act(app, line)) return 1;
  }
  return std::nullopt;
}

Take HeadlessPlatform::takeMessage(Message& out) {
  if (framesLeft_ > 0) {
    --framesLeft_;
    return Take::None;
  }
  if (next_ >= lines_.size()) return Take::EndOfInput;
  out = lines_[next_++].message;
  return Take::Message;
}

std::optional<std::string> HeadlessPlatform::openFile(const FileDialog&, const std::string&) {
  // With no answer queued the dialog counts as cancelled, the same result as a queued empty
  // answer.
  if (dialogs_.empty()) return std::nullopt;
  auto answer = dialogs_.front();
  dialogs_.pop_front();
  return answer;
}

void HeadlessPlatform::showError(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
}

std::string stateText(const Scene& s) {
  std::string text;
  auto line = [&](const char* name, const std::string& value) {
    text += name;
    text += ' ';
    text += value;
    text += '\n';
  };
  auto num = [](auto v) { return std::to_string(v); };
  // Nine significant digits are enough to tell any two floats apart; std::to_string would stop at
  // six decimals.
  auto real = [](float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return std::string(buf);
  };
  line("RenderMode", num(s.RenderMode));
  line("MeshSource", num(int(s.MeshSource)));
  line("rotationAngle",
       num(s.rotationAngle[0]) + ' ' + num(s.rotationAngle[1]) + ' ' + num(s.rotationAngle[2]));
  line("rotationAxis", num(s.rotationAxis));
  line("autoRotateStep", num(s.autoRotateStep));
  line("angleUnit", real(Scene::angleUnit));
  line("zoom", real(s.zoom));
  line("zoomInFactor", real(Scene::zoomInFactor));
  line("zoomOutFactor", real(Scene::zoomOutFactor));
  line("screenWidth", num(s.screenWidth));
  line("viewHeight", num(s.viewHeight));
  line("screenCentreX", num(s.screenCentreX));
  line("screenCentreY", num(s.screenCentreY));
  line("depthOffset", num(Scene::depthOffset));
  line("outlineLimit", real(s.outlineLimit[0]) + ' ' + real(s.outlineLimit[1]));
  line("trailMode", num(s.trailMode));
  line("texCoordKind", num(s.texCoordKind));
  line("bumpKind", num(s.bumpKind));
  line("textureKind", num(s.textureKind));
  line("selectedProfile", num(s.selectedProfile));
  line("modelFileKind", num(s.modelFileKind));
  line("vertexCount", num(s.vertexCount));
  line("faceCount", num(s.faceCount));
  line("randomState", num(s.randomState));
  line("profileBlockSize", num(s.profileBlockSize));
  // The low half of each packed point comes first: 0x00140005 prints as "5 20".
  auto points = [&](const auto& packed) {
    std::string text;
    for (uint32_t p : packed) {
      if (!text.empty()) text += ' ';
      text += num(p & 0xFFFF);
      text += ' ';
      text += num(p >> 16);
    }
    return text;
  };
  line("controlPoints", points(s.controlPoints));
  line("axisPoints", points(s.axisPoints));
  line("profileParams", num(s.profileParams[0][0]) + ' ' + num(s.profileParams[0][1]) + ' ' +
                            num(s.profileParams[1][0]) + ' ' + num(s.profileParams[1][1]));
  line("paramDragActive", num(s.paramDragActive));
  line("pointDragActive", num(s.pointDragActive));
  line("textureDragActive", num(s.textureDragActive));
  line("selectedPoint", num(s.selectedPoint));
  line("lastDragPosition", num(s.lastDragPosition));
  return text;
}

bool HeadlessPlatform::act(App& app, const ScriptLine& line) {
  Result written;
  switch (line.kind) {
    case ScriptLine::Kind::Dialog:
      dialogs_.push_back(line.answer);
      return true;
    case ScriptLine::Kind::Screenshot:
      written = writePng(line.file, app.client());
      break;
    case ScriptLine::Kind::Dump:
      written = writeWholeFile(line.file, line.table->bytes(app.scene()));
      break;
    case ScriptLine::Kind::State: {
      // The span below only points into this string, which therefore has to live until the write
      // is done.
      const std::string text = stateText(app.scene());
      written = writeWholeFile(
          line.file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
      break;
    }
    default:
      return true;
  }
  // A failed write returns false, which betweenFrames turns into 1 without going on to further
  // lines.
  if (!written.ok)
    std::fprintf(stderr, "orlesk: script line %d: %s\n", line.lineNumber, written.error.c_str());
  return written.ok;
}

}  // namespace orlesk::shell
