#include "shell/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orlesk::shell {

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF, kBlack = 0, kGrid = 0x00DCDCDC;

void plotPixel(ClientImage& image, int x, int y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  image.pixels[std::size_t(y) * image.width + x] = colour;
}

// A line two pixels wide; a dashed one draws 8 steps of every 12.
void plotLine(ClientImage& image, int x0, int y0, int x1, int y1, uint32_t colour, bool dashed) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  const bool steep = -dy > dx;
  for (int error = dx + dy, step = 0;; ++step) {
    if (!dashed || step % 12 < 8) {
      plotPixel(image, x0, y0, colour);
      plotPixel(image, x0 + (steep ? 1 : 0), y0 + (steep ? 0 : 1), colour);
    }
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

// A filled square for the program's points, a hollow one for llvmpipe's;
// both have the curve's colour at their centre.
void marker(ClientImage& image, int x, int y, uint32_t colour, bool hollow) {
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const bool rim = std::abs(dx) == 3 || std::abs(dy) == 3;
      const bool centre = std::abs(dx) <= 1 && std::abs(dy) <= 1;
      if (!hollow || rim || centre) plotPixel(image, x + dx, y + dy, colour);
    }
}

// The least round number, of a power of ten times one of these, not below
// `value`; a fifth of each is a round step too.
double roundUp(double value) {
  if (!(value > 0)) return 1;
  const double decade = std::pow(10.0, std::floor(std::log10(value)));
  for (double m : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0})
    if (m * decade >= value * (1 - 1e-9)) return m * decade;
  return 10 * decade;
}

std::string number(double v) {
  char text[32];
  if (v >= 10000 && std::fmod(v, 1000) == 0)
    std::snprintf(text, sizeof text, "%.0fk", v / 1000);
  else if (v == std::floor(v))
    std::snprintf(text, sizeof text, "%.0f", v);
  else
    std::snprintf(text, sizeof text, "%.2g", v);
  return text;
}

// The x values the panel's points share, each once, in order.
std::vector<double> xValues(const PlotPanel& panel) {
  std::vector<double> xs;
  for (const PlotSeries& s : panel.series)
    for (const auto& p : s.points) xs.push_back(p.first);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  return xs;
}

}  // namespace

uint32_t plotColour(int index) {
  static constexpr uint32_t kColours[] = {0x00D62728, 0x001F77B4, 0x002CA02C, 0x00FF7F0E,
                                          0x009467BD, 0x008C564B, 0x00E377C2, 0x007F7F7F,
                                          0x00BCBD22, 0x0017BECF};
  return kColours[index % int(std::size(kColours))];
}

int PlotFrame::xPixel(double x) const {
  if (xHigh <= xLow) return (left + right) / 2;
  const double t = (std::log2(x) - std::log2(xLow)) / (std::log2(xHigh) - std::log2(xLow));
  return left + int(std::lround(t * (right - left)));
}

int PlotFrame::yPixel(double ms) const {
  return bottom - int(std::lround(ms / yHigh * (bottom - top)));
}

PlotFrame plotFrame(const Plot& plot, int panel) {
  PlotFrame f;
  f.left = panel == 0 ? 90 : 730;
  f.right = f.left + 500;
  f.top = 110;
  f.bottom = 560;
  const std::vector<double> xs = xValues(plot.panels[panel]);
  if (!xs.empty()) {
    // A little room on both sides, so that the end points are not on the frame.
    f.xLow = xs.front() / 1.15;
    f.xHigh = xs.back() * 1.15;
  }
  double most = 0;
  for (const PlotSeries& s : plot.panels[panel].series)
    for (const auto& p : s.points) most = std::max(most, p.second);
  f.yHigh = roundUp(most * 1.05);
  return f;
}

void drawPlot(const Plot& plot, LabelRenderer& label, ClientImage& image) {
  resizeClient(image, Plot::kWidth, Plot::kHeight);
  std::fill(image.pixels.begin(), image.pixels.end(), kWhite);
  label.draw(image, plot.caption[0], 20, 12);
  label.draw(image, plot.caption[1], 20, 34);
  for (int p = 0; p < 2; ++p) {
    const PlotPanel& panel = plot.panels[p];
    const PlotFrame f = plotFrame(plot, p);
    label.draw(image, panel.title, f.left, f.top - 48);
    // Grid and ticks: five steps of ms, and each x value the points have.
    for (int i = 0; i <= 5; ++i) {
      const double ms = f.yHigh * i / 5;
      const int y = f.yPixel(ms);
      plotLine(image, f.left, y, f.right, y, kGrid, false);
      const std::string text = number(ms);
      label.draw(image, text, f.left - 10 - label.textWidth(text), y - 8);
    }
    for (double x : xValues(panel)) {
      const int px = f.xPixel(x);
      plotLine(image, px, f.top, px, f.bottom, kGrid, false);
      const std::string text = number(x);
      label.draw(image, text, px - label.textWidth(text) / 2, f.bottom + 6);
    }
    plotLine(image, f.left, f.bottom, f.right, f.bottom, kBlack, false);
    plotLine(image, f.left, f.top, f.left, f.bottom, kBlack, false);
    label.draw(image, "ms per frame", f.left - 60, f.top - 24);
    label.draw(image, panel.xLabel, (f.left + f.right - label.textWidth(panel.xLabel)) / 2,
               f.bottom + 28);
    for (const PlotSeries& s : panel.series) {
      for (std::size_t i = 1; i < s.points.size(); ++i)
        plotLine(image, f.xPixel(s.points[i - 1].first), f.yPixel(s.points[i - 1].second),
                 f.xPixel(s.points[i].first), f.yPixel(s.points[i].second), s.colour, s.dashed);
      for (const auto& [x, ms] : s.points)
        marker(image, f.xPixel(x), f.yPixel(ms), s.colour, s.dashed);
    }
  }
  // The legend: the left panel's curves, whose names the right one shares.
  int x = 20, y = plotFrame(plot, 0).bottom + 56;
  for (const PlotSeries& s : plot.panels[0].series) {
    const int width = 40 + label.textWidth(s.name) + 24;
    if (x + width > Plot::kWidth - 20) {
      x = 20;
      y += 24;
    }
    plotLine(image, x, y + 8, x + 32, y + 8, s.colour, s.dashed);
    marker(image, x + 16, y + 8, s.colour, s.dashed);
    label.draw(image, s.name, x + 40, y);
    x += width;
  }
}

}  // namespace orlesk::shell
