// The open-file dialog, run as a separate dialog program.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scene/result.h"

namespace orlesk::shell {

struct FileFilter {
  std::string label, pattern;  // pattern: one or more globs, space-separated
};

// What one dialog asks for: its title and its filters, the first selected.
struct FileDialog {
  std::string title;
  std::vector<FileFilter> filters;
};

extern const FileDialog kModelFileDialog;
// "*.3ds" as "*.3[dD][sS]": the dialog programs match globs by letter case.
std::string anyLetterCase(const std::string& globs);
extern const FileDialog kRawFileDialog;

// Asks for an existing file under the dialog's title, the first filter
// selected, opening at startPath when one is given, and sets `chosen` to the
// answer. Runs zenity, or kdialog when zenity is absent, without a shell, so
// no path or label is ever interpreted. Cancel, an empty answer, a missing
// file or a folder leave `chosen` empty; so does a failure (no dialog
// program, one that cannot run or fails), which the result tells. Any other
// existing file (a FIFO too) is chosen, for the caller to take or refuse.
//
// While the dialog is up, `waiting` (when given) is called about every 50 ms;
// once it returns false the dialog is closed and `chosen` left empty.
using DialogWait = std::function<bool()>;
Result runOpenFileDialog(const FileDialog& dialog, const std::string& startPath,
                         std::optional<std::string>& chosen, const DialogWait& waiting = {});

// An error box run as a separate program (zenity, else kdialog), waited for
// as the file dialog is. False when no dialog program could show it (none
// installed, or one that failed).
bool runErrorBox(const std::string& title, const std::string& text, const DialogWait& waiting);

}  // namespace orlesk::shell
