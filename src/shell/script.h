// The headless runner's script: one line a step, checked whole before
// start-up and read again line by line as it runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/message.h"

namespace orlesk::shell {

struct ScriptLine {
  enum class Kind { Message, Frames, Dialog, Screenshot, Dump, State };
  Kind kind = Kind::Message;
  int lineNumber = 0;
  Message message{};                  // Message
  long frames = 0;                    // Frames
  std::optional<std::string> answer;  // Dialog: a path, or none for cancel
  std::string name;                   // Dump: the table
  std::string file;                   // Screenshot, Dump, State
};

// Tables the dump line knows, in the store's own layout.
bool isDumpName(const std::string& name);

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

// The first bad line's error, or nothing for a good script; keeps no lines.
std::optional<std::string> checkScript(std::string_view text);

// Parses the whole script; on a bad line returns nullopt and sets `error`
// to "line N: what is wrong".
std::optional<std::vector<ScriptLine>> parseScript(const std::string& text, std::string& error);

}  // namespace orlesk::shell
