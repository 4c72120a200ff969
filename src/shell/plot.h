// The picture of --bench --plot: frame time against the face count and
// against the thread count, drawn with the program's own lines and labels.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/client_image.h"
#include "shell/label.h"

namespace orlesk::shell {

struct PlotSeries {
  std::string name;
  uint32_t colour = 0;                            // 0x00RRGGBB
  bool dashed = false;                            // llvmpipe's curves; the program's are solid
  std::vector<std::pair<double, double>> points;  // x, ms
};

struct PlotPanel {
  std::string title, xLabel;
  std::vector<PlotSeries> series;
};

struct Plot {
  static constexpr int kWidth = 1280, kHeight = 720;
  std::string caption[2];
  PlotPanel panels[2];  // left: against faces, right: against threads
};

// Where a panel's values land in the picture: x on a base-2 logarithmic
// scale over the panel's x values, y linear from 0 ms to a round top.
struct PlotFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
  double xLow = 1, xHigh = 2, yHigh = 1;
  int xPixel(double x) const;
  int yPixel(double ms) const;
};

PlotFrame plotFrame(const Plot& plot, int panel);

// Draws the whole picture into `image`, sized Plot::kWidth x kHeight.
void drawPlot(const Plot& plot, LabelRenderer& label, ClientImage& image);

// The colours of the curves, one per mode in the order they are measured.
uint32_t plotColour(int index);

}  // namespace orlesk::shell
