// The headless runner's script: one line a step, parsed whole before start-up.
#pragma once

#include <optional>
#include <string>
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

// Parses the whole script into `lines`; a bad line fails with "line N: what
// is wrong".
Result parseScript(const std::string& text, std::vector<ScriptLine>& lines);

}  // namespace orlesk::shell
