#include "shell/bench.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "scene/render.h"
#include "scene/workers.h"
#include "shell/headless.h"

namespace orlesk::shell {

namespace {

// Interpolates between the two nearest ranks. The input must be ascending and not empty, since
// size() - 1 would wrap. With 10 values and q 0.9, at is 8.1, so the result lies a tenth of the
// way from sorted[8] to sorted[9].
double percentile(const std::vector<double>& sorted, double q) {
  const double at = q * double(sorted.size() - 1);
  const std::size_t lo = std::size_t(at);
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - double(lo));
}

// Drawn only for a person watching: a log gets no carriage-return noise.
void progress(int done, int total) {
  static const bool terminal = ::isatty(2) != 0;
  if (!terminal) return;
  const int width = 40;
  // 25 of 100 fills 10 of the 40 cells; a total of 0 shows a full bar instead of dividing by zero.
  const int filled = total ? done * width / total : width;
  std::fprintf(stderr, "\r[%.*s%*s] %d/%d", filled, "########################################",
               width - filled, "", done, total);
  if (done == total) std::fputc('\n', stderr);
}

}  // namespace

int runBench(const BenchOptions& options) {
  if (!options.against.empty() || !options.plot.empty()) return runComparison(options);
  HeadlessPlatform platform({});
  LabelRenderer label;
  App app(platform, label);
  if (auto code = app.startUp(options.start)) return *code;
  Scene& s = app.scene();
  s.keepDepth = false;  // the frames are timed as the window makes them

  std::vector<int> modes = options.modes;
  if (modes.empty())
    for (int m = 0; m < kModeCount; ++m) modes.push_back(m);

  const int threads = s.workers != nullptr ? s.workers->threads() : 1;
  if (options.csv)
    std::printf(
        "mode,name,frames,median_ms,p10_ms,p90_ms,fps,threads,clear_ms,transform_ms,"
        "faces_ms,copy_ms\n");
  else
    std::printf("threads %d\n", threads);
  const int total = int(modes.size() * options.frames);
  int done = 0;
  std::vector<double> ms(std::size_t(options.frames));
  for (int mode : modes) {
    s.RenderMode = uint8_t(mode);
    s.rotationAngle = {0, 0, 0};
    // Untimed frames first, as the comparison draws them: a mode's first
    // frames fault in its tables and the threads' tiles and settle which
    // side goes later, a cost of starting, not of the mode's frames.
    for (int i = 0; i < options.warmup; ++i) app.frame();
    double seconds = 0;
    FrameTimes stages;
    for (long i = 0; i < options.frames; ++i) {
      // The whole frame as the window makes it: render, then the copy into
      // the client image.
      const auto t0 = std::chrono::steady_clock::now();
      app.frame(&stages);
      const auto t1 = std::chrono::steady_clock::now();
      ms[std::size_t(i)] = std::chrono::duration<double, std::milli>(t1 - t0).count();
      seconds += ms[std::size_t(i)] / 1000.0;
      if (++done % 10 == 0 || done == total) progress(done, total);
    }
    std::sort(ms.begin(), ms.end());
    const double median = percentile(ms, 0.5), p10 = percentile(ms, 0.1), p90 = percentile(ms, 0.9),
                 fps = seconds > 0 ? double(options.frames) / seconds : 0;
    const double perFrame = 1000.0 / double(options.frames);
    const double clear = stages.clear * perFrame, transform = stages.transform * perFrame,
                 faces = stages.faces * perFrame, copy = stages.copy * perFrame;
    std::string name(modeName(mode));
    name.erase(name.find_last_not_of(' ') + 1);
    if (options.csv)
      std::printf("%d,\"%s\",%ld,%.4f,%.4f,%.4f,%.1f,%d,%.4f,%.4f,%.4f,%.4f\n", mode, name.c_str(),
                  options.frames, median, p10, p90, fps, threads, clear, transform, faces, copy);
    else
      std::printf(
          "mode %2d  %-36s  median %8.3f ms  p10 %8.3f ms  p90 %8.3f ms  %8.1f fps"
          "  clear %.3f  transform %.3f  faces %.3f  copy %.3f ms\n",
          mode, name.c_str(), median, p10, p90, fps, clear, transform, faces, copy);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace orlesk::shell
