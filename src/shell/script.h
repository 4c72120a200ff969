// The headless runner's script: one line a step, checked whole before
// start-up and read again line by line as it runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/result.h"
#include "shell/message.h"

namespace orlesk::shell {

struct DumpTable;

struct ScriptLine {
  enum class Kind { Message, Frames, Dialog, Screenshot, Dump, State };
  Kind kind = Kind::Message;
  int lineNumber = 0;
  Message message{};                  // Message
  long frames = 0;                    // Frames
  std::optional<std::string> answer;  // Dialog: a path, or none for cancel
  std::string name;                   // Dump: the table's name
  const DumpTable* table = nullptr;   // Dump: the table (dump_tables.h)
  std::string file;                   // Screenshot, Dump, State
};

// The most frames one line may ask for.
inline constexpr long kMaxScriptFrames = 1000000000;

// Reads the lines of a script's text, which must outlive the reader, one at a
// time; blank lines and comments are passed over.
class ScriptReader {
 public:
  explicit ScriptReader(std::string_view text);
  // False at the end, with `error` empty, or at a bad line, with `error` set
  // to "line N: what is wrong".
  bool next(ScriptLine& out, std::string& error);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

// Fails at the first bad line as parseScript does, keeping no lines.
Result checkScript(std::string_view text);

// Parses the whole script into `lines`; a bad line fails with "line N: what
// is wrong".
Result parseScript(const std::string& text, std::vector<ScriptLine>& lines);

}  // namespace orlesk::shell
