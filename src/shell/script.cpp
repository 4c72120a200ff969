/*
 * Turns script text into a list of steps. parseScript cuts the text into numbered lines, drops
 * comments and blank lines, and hands the rest to parseLine, which chooses a branch by the first
 * word and fills just the fields that step needs. Errors come back as a failed Result and gain the
 * line number in parseScript. The first bad line ends the parse, and the steps before it stay in
 * the list.
 */
#include "shell/script.h"

#include <charconv>
#include <limits>
#include <sstream>

#include "shell/dump_tables.h"
#include "shell/key_names.h"

namespace orlesk::shell {

namespace {

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The type of `value` sets the range: int16_t for mouse positions, long for frame counts. Leading
// blanks and a plus sign are refused, and so is trailing text: "12x" stops at the x, so it returns
// false although `value` already holds 12.
template <typename T>
bool parseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// The rest of the line after the first `skip` words, for paths with spaces.
std::string restAfter(const std::string& line, int skip) {
  std::size_t pos = 0;
  // Each pass steps over blanks and then one word. If the line runs out, pos becomes npos and
  // stays there, which gives the empty result below.
  for (int i = 0; i < skip; ++i) {
    pos = line.find_first_not_of(" \t", pos);
    pos = line.find_first_of(" \t", pos);
  }
  pos = line.find_first_not_of(" \t", pos);
  if (pos == std::string::npos) return {};
  // Blanks inside the rest are kept, so "screenshot my shot.png" with skip 1 gives "my shot.png";
  // blanks and a carriage return after the last word are cut.
  const std::size_t last = line.find_last_not_of(" \t\r");
  return line.substr(pos, last - pos + 1);
}

// The line must hold at least one word, since w[0] is read without a check.
Result parseLine(const std::string& line, ScriptLine& out) {
  const std::vector<std::string> w = words(line);
  const std::string& verb = w[0];
  // `n` counts the verb too, hence n - 1 in the message. Surplus words fail just as absent ones
  // do.
  auto wantWords = [&](std::size_t n) -> Result {
    if (w.size() != n)
      return failure("'" + verb + "' takes " + std::to_string(n - 1) + " argument(s)");
    return {};
  };
  if (verb == "key") {
    if (Result e = wantWords(2); !e) return e;
    auto code = virtualKeyFromName(w[1]);
    if (!code) return failure("unknown key '" + w[1] + "'");
    out.kind = ScriptLine::Kind::Message;
    out.message = {MessageKind::KeyDown, *code, 0, 0};
    return {};
  }
  if (verb == "mouse") {
    if (w.size() < 2) return failure("'mouse' needs move, down or up");
    const bool move = w[1] == "move";
    // "mouse move X Y" has four words, "mouse down left X Y" five. Either way the position is the
    // last two, so one parse below serves both.
    if (Result e = wantWords(move ? 4 : 5); !e) return e;
    int16_t x = 0, y = 0;
    if (!parseNumber(w[w.size() - 2], x) || !parseNumber(w[w.size() - 1], y))
      return failure("mouse position '" + w[w.size() - 2] + " " + w[w.size() - 1] +
                     "' is not two whole numbers from -32768 to 32767");
    MessageKind kind;
    if (move) {
      kind = MessageKind::MouseMove;
    } else if (w[1] != "down" && w[1] != "up") {
      return failure("unknown mouse action '" + w[1] + "'");
    } else if (w[2] == "left") {
      kind = w[1] == "down" ? MessageKind::LeftDown : MessageKind::LeftUp;
    } else if (w[2] == "right") {
      kind = w[1] == "down" ? MessageKind::RightDown : MessageKind::RightUp;
    } else {
      return failure("unknown mouse button '" + w[2] + "'");
    }
    out.kind = ScriptLine::Kind::Message;
    out.message = {kind, 0, x, y};
    return {};
  }
  if (verb == "close") {
    if (Result e = wantWords(1); !e) return e;
    out.kind = ScriptLine::Kind::Message;
    out.message = {MessageKind::Close, 0, 0, 0};
    return {};
  }
  if (verb == "frames") {
    if (Result e = wantWords(2); !e) return e;
    if (!parseNumber(w[1], out.frames) || out.frames < 0)
      return failure("'frames' takes a whole number from 0 to " +
                     std::to_string(std::numeric_limits<long>::max()) + ", not '" + w[1] + "'");
    out.kind = ScriptLine::Kind::Frames;
    return {};
  }
  if (verb == "dialog") {
    const std::string rest = restAfter(line, 1);
    if (rest.empty()) return failure("'dialog' takes a path or 'cancel'");
    out.kind = ScriptLine::Kind::Dialog;
    // A file that is itself called "cancel" can still be given as "./cancel".
    if (rest != "cancel") out.answer = rest;
    return {};
  }
  if (verb == "screenshot" || verb == "state") {
    out.file = restAfter(line, 1);
    if (out.file.empty()) return failure("'" + verb + "' takes a file name");
    out.kind = verb == "state" ? ScriptLine::Kind::State : ScriptLine::Kind::Screenshot;
    return {};
  }
  if (verb == "dump") {
    if (w.size() < 3) return failure("'dump' takes a table name and a file name");
    // Looked up here so that a misspelt table name fails in the parse and not when the step runs.
    out.table = findDumpTable(w[1]);
    if (out.table == nullptr) return failure("unknown table '" + w[1] + "'");
    out.kind = ScriptLine::Kind::Dump;
    out.name = w[1];
    out.file = restAfter(line, 2);
    return {};
  }
  return failure("unknown command '" + verb + "'");
}

}  // namespace

Result parseScript(const std::string& text, std::vector<ScriptLine>& lines) {
  lines.clear();
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counts comment and blank lines too, so the number matches what an editor shows.
    ++number;
    // A NUL would cut a file name short where the system reads it.
    if (line.find('\0') != std::string::npos) {
      return failure("line " + std::to_string(number) + ": holds a NUL byte");
    }
    // Cut at the first # wherever it stands, so a path cannot contain one: "state a#1.txt" names
    // the file "a".
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    ScriptLine parsed;
    parsed.lineNumber = number;
    if (const Result r = parseLine(line, parsed); !r)
      return failure("line " + std::to_string(number) + ": " + r.error);
    lines.push_back(std::move(parsed));
  }
  return {};
}

}  // namespace orlesk::shell
