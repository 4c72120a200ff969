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
  // Side by side with another rasterizer ("llvmpipe"), and the picture of
  // the figures; either makes the run a comparison (runComparison).
  std::string against;
  std::string plot;
  int runs = 3;                     // interleaved repeats of every figure
  int warmup = 10;                  // untimed frames before each mode's timed ones
  std::string modelName;            // for the captions
  std::vector<std::string> meshes;  // several: measured in place of the model's subdivisions
};

int runBench(const BenchOptions& options);

// Times the modes on the model (and, for a plot, its subdivisions by T and
// 1, 2, 4, ... all cores), each figure the median of `runs` run medians,
// the program's runs and llvmpipe's taken in turns.
int runComparison(const BenchOptions& options);

}  // namespace orlesk::shell
