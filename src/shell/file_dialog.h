// The open-file dialog, run as a separate dialog program.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
extern const FileDialog kRawFileDialog;

// Asks for an existing file under the dialog's title, the first filter
// selected, opening at startPath when one is given. Runs zenity, or kdialog
// when zenity is absent, without a shell, so no path or label is ever
// interpreted. Cancel, an empty answer, a missing file or a folder give
// nullopt; so do the lack of any dialog program and a dialog program that
// fails, which also set *error. Any other existing file (a FIFO too) is
// returned for the caller to take or refuse.
std::optional<std::string> runOpenFileDialog(const FileDialog& dialog, const std::string& startPath,
                                             std::string* error);

}  // namespace orlesk::shell
