// What every operation that can fail gives back, in the core and the shell
// alike: success, or why not in one short sentence for standard error (for a
// file, its path and the system's reason).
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
