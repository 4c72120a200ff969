// orlesk --bench --against llvmpipe and --plot: the same frames timed by the
// program and by Mesa's llvmpipe in turns, and their picture.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "glcompare/llvmpipe.h"
#include "scene/render.h"
#include "scene/workers.h"
#include "shell/bench.h"
#include "shell/headless.h"
#include "shell/plot.h"
#include "shell/png_writer.h"

namespace orlesk::shell {

namespace {

// A mesh measured: a model file, subdivided `level` times by T.
struct Source {
  std::string path;
  int level = 0;
};

// One start of the program on a source.
struct Run {
  // App is built from references to the two members above it, so they must stay declared first:
  // they are constructed before it and destroyed after it.
  HeadlessPlatform platform{std::vector<ScriptLine>{}};
  LabelRenderer label;
  App app{platform, label};
};

// Starts a fresh program on `source` with the caller's options, replacing only the model path and
// thread count. Returns null when start-up ends the program, and only then writes `code`.
std::unique_ptr<Run> start(const StartOptions& options, const Source& source, int threads,
                           int* code) {
  auto run = std::make_unique<Run>();
  StartOptions o = options;
  o.modelPath = source.path;
  o.threads = threads;
  // A start-up that ends with 0, a cancel, still leaves nothing to measure, so it becomes 1 and
  // the comparison cannot exit as a success.
  if (auto c = run->app.startUp(o)) {
    *code = *c == 0 ? 1 : *c;
    return nullptr;
  }
  // Subdivision goes through the window procedure, one key press a level, so the mesh is the one a
  // user gets by pressing T that often.
  for (int i = 0; i < source.level; ++i) run->app.windowProcedure({MessageKind::KeyDown, 'T'});
  // Timed as the window and --bench make frames: nothing reads the depth back.
  run->app.scene().keepDepth = false;
  return run;
}

// Takes a copy, so the caller's order survives the sort. `v` must not be empty: n / 2 - 1 would
// wrap. An even count averages the middle two: 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The bench's own frame timing (runBench), after `warmup` untimed frames.
std::vector<double> timeModes(App& app, const std::vector<int>& modes, long frames, int warmup) {
  Scene& s = app.scene();
  std::vector<double> medians;
  std::vector<double> ms(static_cast<std::size_t>(frames));
  for (int mode : modes) {
    s.RenderMode = uint8_t(mode);
    // Every mode starts from the same rotation, and each frame advances it, warm-up frames
    // included. The timed frames therefore show the same sequence of poses in each mode, which
    // keeps their times comparable.
    s.rotationAngle = {0, 0, 0};
    FrameTimes stages;
    for (int i = 0; i < warmup; ++i) app.frame(&stages);
    for (long i = 0; i < frames; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      app.frame(&stages);
      const auto t1 = std::chrono::steady_clock::now();
      ms[std::size_t(i)] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    medians.push_back(median(ms));
  }
  return medians;
}

// One measured combination of mesh and thread count. `mine` and `theirs` are indexed by position
// in the list of modes, not by mode number, then by run. Equality looks at source and threads
// only, which is how `want` finds a combination already listed.
struct Point {
  int source = 0, threads = 1;
  int faces = 0;
  std::vector<std::vector<double>> mine, theirs;  // per mode, one figure a run
  // A fraction from 0 up; the negative start means not measured, and the output tests for it.
  double coverageDiff = -1;
  bool operator==(const Point& o) const { return source == o.source && threads == o.threads; }
};

std::string trimmedName(int mode) {
  std::string name(modeName(mode));
  // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // name is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

// Works in phases: check the options, probe the meshes for face counts, list the points needed,
// measure them all, then print and plot. Returns 2 for options it cannot serve and 1 for a failed
// plot, llvmpipe run or start-up cancel; other start-up codes pass through.
int runComparison(const BenchOptions& options) {
  const bool against = !options.against.empty();
  if (against && options.against != "llvmpipe") {
    std::fprintf(stderr, "orlesk: --against takes llvmpipe, not '%s'\n", options.against.c_str());
    return 2;
  }
  if (against && !glcompare::built()) {
    std::fprintf(stderr,
                 "orlesk: --against llvmpipe: this orlesk was built without Mesa's EGL; install "
                 "%s (and %s to run it), then build again\n",
                 glcompare::kBuildPackages, glcompare::kRunPackages);
    return 2;
  }
  if (!options.plot.empty()) {
    // Refused before the measuring rather than after it, as the writer would.
    struct stat st;
    if (::stat(options.plot.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      std::fprintf(stderr, "orlesk: cannot write '%s': not a regular file\n", options.plot.c_str());
      return 1;
    }
  }

  std::vector<int> modes = options.modes;
  if (modes.empty())
    for (int m = 0; m < kModeCount; ++m)
      if (!against || glcompare::hasCounterpart(m)) modes.push_back(m);
  // Keeps the order of `modes`, which the measuring loop relies on to match the returned medians.
  // A mode asked for by number without a counterpart stays in `modes` and gets the program's
  // figure alone.
  std::vector<int> glModes;
  for (int m : modes)
    if (glcompare::hasCounterpart(m)) glModes.push_back(m);

  // The meshes named, or the model and each subdivision by T up to the one
  // T leaves unchanged; and their face counts.
  int code = 0;
  // `sources` and `faces` run in parallel: the same index gives a mesh and its face count, and a
  // Point's `source` is that index.
  std::vector<Source> sources;
  std::vector<int> faces;
  int width = 0, view = 0;
  for (const std::string& path : options.meshes) sources.push_back({path, 0});
  // With no meshes named the model path is dereferenced unchecked, so the caller must have set it.
  if (sources.empty()) sources.push_back({*options.start.modelPath, 0});
  // Taken before the loop, which appends subdivisions to `sources` that must not be probed in
  // their turn.
  const std::size_t named = sources.size();
  for (std::size_t i = 0; i < named; ++i) {
    auto probe = start(options.start, sources[i], 1, &code);
    if (!probe) return code;
    Scene& s = probe->app.scene();
    width = s.screenWidth;
    view = s.viewHeight;
    faces.push_back(s.faceCount);
    // Runs only for a plot of the single model. The list's size is the next level: it holds one
    // entry at the first T, so that mesh is stored as level 1. The T that changes nothing adds no
    // entry.
    for (bool more = options.meshes.empty() && !options.plot.empty(); more;) {
      probe->app.windowProcedure({MessageKind::KeyDown, 'T'});
      more = s.faceCount != faces.back();
      if (more) {
        faces.push_back(s.faceCount);
        sources.push_back({sources[0].path, int(sources.size())});
      }
    }
  }
  const int cores = Workers::allCores();
  const int runThreads = options.start.threads > 0 ? options.start.threads : cores;

  std::vector<Point> points;
  // Adds a combination once, however many parts of the output ask for it. On 8 cores the table
  // asks for source 0 at 1 and 8 threads, and the plot's repeats of both are dropped.
  const auto want = [&](int source, int threads) {
    Point p;
    p.source = source;
    p.threads = threads;
    p.faces = faces[std::size_t(source)];
    p.mine.resize(modes.size());
    p.theirs.resize(modes.size());
    if (std::find(points.begin(), points.end(), p) == points.end()) points.push_back(p);
  };
  // The table: each mesh named (or the model) on one thread and all cores.
  const int tabled = options.meshes.empty() ? 1 : int(sources.size());
  for (int i = 0; i < tabled; ++i) {
    if (options.start.threads > 0) {
      want(i, runThreads);
    } else {
      want(i, 1);
      want(i, cores);
    }
  }
  // Doubles while below the core count, then adds the count itself, so it appears exactly once: 6
  // cores give 1, 2, 4, 6, and 8 give 1, 2, 4, 8.
  std::vector<int> threadSteps;
  if (!options.plot.empty()) {
    for (int i = 0; i < int(sources.size()); ++i) want(i, runThreads);
    for (int t = 1; t < cores; t *= 2) threadSteps.push_back(t);
    threadSteps.push_back(cores);
    for (int t : threadSteps) want(0, t);
  }

  std::string renderer;
  // Runs are the outer loop, so each point's repeats are spread over the whole session and a slow
  // spell of the machine does not fall on one point alone.
  for (int run = 0; run < options.runs; ++run) {
    for (Point& p : points) {
      auto r = start(options.start, sources[std::size_t(p.source)], p.threads, &code);
      if (!r) return code;
      const std::vector<double> mine = timeModes(r->app, modes, options.frames, options.warmup);
      for (std::size_t m = 0; m < modes.size(); ++m) p.mine[m].push_back(mine[m]);
      if (against && !glModes.empty()) {
        glcompare::Request request;
        request.threads = p.threads;
        request.warmup = options.warmup;
        request.frames = options.frames;
        request.modes = glModes;
        const glcompare::Result gl = glcompare::timeInChild(r->app.scene(), request);
        if (!gl.ok) {
          std::fprintf(stderr, "orlesk: llvmpipe: %s\n", gl.error.c_str());
          return 1;
        }
        renderer = gl.renderer;
        // `g` moves on only for modes with a counterpart. With modes A, B, C and none for B, C
        // takes the second median and B's list stays empty.
        for (std::size_t m = 0, g = 0; m < modes.size(); ++m)
          if (glcompare::hasCounterpart(modes[m])) p.theirs[m].push_back(gl.medianMs[g++]);
        p.coverageDiff = gl.flatCoverageDiff;
      }
      if (::isatty(2))
        std::fprintf(stderr, "\rrun %d of %d: %d faces, %d threads   ", run + 1, options.runs,
                     p.faces, p.threads);
    }
  }
  if (::isatty(2)) std::fputc('\n', stderr);

  // An empty list gives -1, which the output below reads as no figure.
  const auto figure = [](const std::vector<double>& runs) {
    return runs.empty() ? -1 : median(runs);
  };

  if (options.csv) {
    std::printf(
        "mode,name,threads,orlesk_ms,llvmpipe_ms,ratio,faces,width,height,frames,warmup,runs,"
        "coverage_diff_pct\n");
  } else {
    if (against) std::printf("llvmpipe: %s, through EGL surfaceless\n", renderer.c_str());
    std::printf(
        "view %dx%d, %d cores; %d run%s of %ld frames after %d warm-up frames, in turns; "
        "median of the run medians, ms per frame\n",
        width, view, cores, options.runs, options.runs == 1 ? "" : "s", options.frames,
        options.warmup);
    std::printf("%7s %7s %4s  %-36s %10s %12s %7s\n", "faces", "threads", "mode", "name",
                "orlesk ms", "llvmpipe ms", "ratio");
  }
  for (const Point& p : points)
    for (std::size_t m = 0; m < modes.size(); ++m) {
      const double mine = figure(p.mine[m]), theirs = figure(p.theirs[m]);
      const std::string name = trimmedName(modes[m]);
      char llvm[32] = "", ratio[32] = "", diff[32] = "";
      // Without a llvmpipe figure the strings stay empty, which leaves blank CSV fields; the table
      // prints a dash. A ratio below 1 means the program was faster: 2 ms against 4 ms gives
      // 0.500.
      if (theirs > 0) {
        std::snprintf(llvm, sizeof llvm, "%.3f", theirs);
        std::snprintf(ratio, sizeof ratio, "%.3f", mine / theirs);
      }
      // The difference belongs to a point, not to a mode, so the CSV carries it on the row of mode
      // 1 only, as a percentage: 0.0125 prints as 1.250.
      if (modes[m] == 1 && p.coverageDiff >= 0)
        std::snprintf(diff, sizeof diff, "%.3f", 100 * p.coverageDiff);
      if (options.csv)
        std::printf("%d,\"%s\",%d,%.4f,%s,%s,%d,%d,%d,%ld,%d,%d,%s\n", modes[m], name.c_str(),
                    p.threads, mine, llvm, ratio, p.faces, width, view, options.frames,
                    options.warmup, options.runs, diff);
      else
        std::printf("%7d %7d %4d  %-36s %10.3f %12s %7s\n", p.faces, p.threads, modes[m],
                    name.c_str(), mine, theirs > 0 ? llvm : "-", theirs > 0 ? ratio : "-");
    }
  if (!options.csv)
    for (const Point& p : points)
      if (p.coverageDiff >= 0)
        std::printf("flat coverage: %.3f %% of the covered pixels differ (%d faces, %d thread%s)\n",
                    100 * p.coverageDiff, p.faces, p.threads, p.threads == 1 ? "" : "s");
  std::fflush(stdout);

  if (options.plot.empty()) return 0;
  Plot plot;
  char text[256];
  std::snprintf(text, sizeof text, "orlesk --bench%s: %s, screen %dx%d (view %dx%d), %d cores",
                against ? " --against llvmpipe" : "", options.modelName.c_str(), width, view + 100,
                width, view, cores);
  plot.caption[0] = text;
  std::snprintf(text, sizeof text,
                "median of %d runs of %ld frames after %d warm-up; solid, filled: orlesk%s%s",
                options.runs, options.frames, options.warmup, against ? "; dashed, hollow: " : "",
                against ? renderer.c_str() : "");
  plot.caption[1] = text;
  std::snprintf(text, sizeof text, "Frame time against faces, %d threads", runThreads);
  plot.panels[0].title = text;
  plot.panels[0].xLabel = options.meshes.empty() ? "faces (the model subdivided by T; log scale)"
                                                 : "faces (the meshes named; log scale)";
  std::snprintf(text, sizeof text, "Frame time against threads, %d faces", faces[0]);
  plot.panels[1].title = text;
  plot.panels[1].xLabel = "threads (orlesk --threads, LP_NUM_THREADS; log scale)";
  for (std::size_t m = 0; m < modes.size(); ++m)
    for (bool theirs : {false, true}) {
      if (theirs && (!against || !glcompare::hasCounterpart(modes[m]))) continue;
      // One series for each panel: the first runs over faces, the second over threads. Both sides
      // of a mode share its colour and differ by the dashes.
      PlotSeries series[2];
      for (PlotSeries& s : series) {
        s.name = trimmedName(modes[m]) + (theirs ? ", llvmpipe" : "");
        s.colour = plotColour(int(m));
        s.dashed = theirs;
      }
      for (const Point& p : points) {
        const double ms = figure(theirs ? p.theirs[m] : p.mine[m]);
        if (p.threads == runThreads) series[0].points.push_back({double(p.faces), ms});
        // A thread count set by the user need not be a step: 3 on 8 cores is measured, but stays
        // off this panel.
        if (p.source == 0 && std::count(threadSteps.begin(), threadSteps.end(), p.threads))
          series[1].points.push_back({double(p.threads), ms});
      }
      for (int panel = 0; panel < 2; ++panel) {
        // Points stand in the order they were asked for, such as 1, 8, 2, 4 threads; sorting puts
        // them in rising order along the axis.
        std::sort(series[panel].points.begin(), series[panel].points.end());
        plot.panels[panel].series.push_back(series[panel]);
      }
    }
  LabelRenderer label;
  // A missing font is only reported; the plot is still drawn and written.
  if (const Result r = label.open(); !r)
    std::fprintf(stderr, "orlesk: no plot font: %s\n", r.error.c_str());
  ClientImage image;
  drawPlot(plot, label, image);
  if (const Result r = writePng(options.plot, image); !r) {
    std::fprintf(stderr, "orlesk: cannot write '%s': %s\n", options.plot.c_str(), r.error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace orlesk::shell
