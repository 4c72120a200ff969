// What every operation that can fail gives back, in the core and the shell
// alike: success, or why not in one short sentence for standard error (for a
// file, its path and the system's reason). Values come back through the
// caller's own variables. Whether the program then ends, and with which
// exit code, is the run's decision, not the failure's: App::startUp and
// Platform::betweenFrames give that code.
#pragma once

#include <string>

namespace orlesk {

struct Result {
  bool ok = true;
  std::string error;  // empty when ok
  explicit operator bool() const { return ok; }
};

inline Result failure(std::string why) { return {false, std::move(why)}; }

}  // namespace orlesk
