// The open-file dialog, run as a separate dialog program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orlesk::shell {

struct FileFilter {
  std::string label, pattern;
};

extern const std::vector<FileFilter> kModelFileFilters;
extern const std::vector<FileFilter> kRawFileFilters;

// Asks for an existing file, the first filter selected, opening at startPath
// when one is given. Runs zenity, or kdialog when zenity is absent, without a
// shell, so no path or label is ever interpreted. Cancel, an empty answer or
// an answer that is no existing regular file give nullopt; so does the lack
// of any dialog program, which also sets *error.
std::optional<std::string> runOpenFileDialog(const std::vector<FileFilter>& filters,
                                             const std::string& startPath, std::string* error);

}  // namespace orlesk::shell
