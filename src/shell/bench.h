// orlesk --bench: renders frames of each chosen mode headless and reports
// how long a whole frame takes.
#pragma once

#include <string>
#include <vector>

#include "shell/app.h"

namespace orlesk::shell {

struct BenchOptions {
  StartOptions start;
  long frames = 200;
  std::vector<int> modes;  // empty: every mode
  bool csv = false;
};

int runBench(const BenchOptions& options);

}  // namespace orlesk::shell
