#include "shell/script.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "shell/dump_tables.h"
#include "shell/key_names.h"

namespace orlesk::shell {

namespace {

// What the word split takes for space: every such byte separates words and
// a line of nothing else is blank.
constexpr const char* kSpace = " \t\n\v\f\r";

// No line needs more than its first five words; past them only the count
// matters, so a long line costs no copies of its words.
struct Words {
  static constexpr std::size_t kKept = 5;
  std::string kept[kKept];
  std::size_t count = 0;
  std::size_t size() const { return count; }
  const std::string& operator[](std::size_t i) const { return kept[i]; }
};

Words words(std::string_view line) {
  Words out;
  for (std::size_t pos = line.find_first_not_of(kSpace); pos != std::string_view::npos;) {
    const std::size_t end = std::min(line.find_first_of(kSpace, pos), line.size());
    if (out.count < Words::kKept) out.kept[out.count] = line.substr(pos, end - pos);
    ++out.count;
    pos = line.find_first_not_of(kSpace, end);
  }
  return out;
}

template <typename T>
bool parseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// The rest of the line after the first `skip` words, for paths with spaces.
std::string restAfter(std::string_view line, int skip) {
  std::size_t pos = 0;
  for (int i = 0; i < skip; ++i) {
    pos = line.find_first_not_of(kSpace, pos);
    pos = line.find_first_of(kSpace, pos);
  }
  pos = line.find_first_not_of(kSpace, pos);
  if (pos == std::string_view::npos) return {};
  const std::size_t last = line.find_last_not_of(kSpace);
  return std::string(line.substr(pos, last - pos + 1));
}

Result parseLine(std::string_view line, ScriptLine& out) {
  const Words w = words(line);
  const std::string& verb = w[0];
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
    // A bound keeps a slip of the keyboard from running for days.
    if (!parseNumber(w[1], out.frames) || out.frames < 0 || out.frames > kMaxScriptFrames)
      return failure("'frames' takes a whole number from 0 to " + std::to_string(kMaxScriptFrames) +
                     ", not '" + w[1] + "'");
    out.kind = ScriptLine::Kind::Frames;
    return {};
  }
  if (verb == "dialog") {
    const std::string rest = restAfter(line, 1);
    if (rest.empty()) return failure("'dialog' takes a path or 'cancel'");
    out.kind = ScriptLine::Kind::Dialog;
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

ScriptReader::ScriptReader(std::string_view text) : text_(text) {
  // A byte-order mark is taken as the model readers take it: as nothing.
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

bool ScriptReader::next(ScriptLine& out, std::string& error) {
  while (pos_ < text_.size()) {
    // A line ends at LF, CR LF or a lone CR.
    std::size_t end = text_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (pos_ < text_.size() && text_[pos_++] == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
      ++pos_;
    ++number_;
    // A NUL would cut a file name short where the system reads it.
    if (line.find('\0') != std::string_view::npos) {
      error = "line " + std::to_string(number_) + ": holds a NUL byte";
      return false;
    }
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    if (line.find_first_not_of(kSpace) == std::string_view::npos) continue;
    out = ScriptLine{};
    out.lineNumber = number_;
    if (const Result r = parseLine(line, out); !r) {
      error = "line " + std::to_string(number_) + ": " + r.error;
      return false;
    }
    return true;
  }
  error.clear();
  return false;
}

Result checkScript(std::string_view text) {
  ScriptReader reader(text);
  ScriptLine line;
  std::string error;
  while (reader.next(line, error)) {
  }
  if (!error.empty()) return failure(error);
  return {};
}

Result parseScript(const std::string& text, std::vector<ScriptLine>& lines) {
  lines.clear();
  ScriptReader reader(text);
  std::string error;
  for (ScriptLine line; reader.next(line, error);) lines.push_back(std::move(line));
  if (!error.empty()) return failure(error);
  return {};
}

}  // namespace orlesk::shell
