/*
 * Builds a sphere's vertices and faces and returns them as a 3DS file image. It first picks a
 * grid, then stores the north pole, the rings from top to bottom and the south pole. The faces
 * index exactly that order, so the vertex and face loops must change together.
 */
#include "shell/sphere.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "modelio/modelio.h"

namespace orlesk::shell {

std::vector<uint8_t> sphereModel(int faces, int* made) {
  // `around` segments and `bands` bands between the poles; the two caps are
  // fans, every other band two triangles per segment: 2 x around x (bands - 1)
  // faces. The grid closest to square cells with that product wins.
  const int pairs = std::clamp(faces, kMinSphereFaces, kMaxSphereFaces) / 2;
  // Square cells need about twice as many segments around as bands from pole to pole, hence around
  // x around = 2 x pairs. For 200 faces pairs is 100 and this is 14.1; the divisor 10 lies nearer
  // than 20, giving 10 x 10.
  const double square = std::sqrt(2.0 * pairs);
  int around = 0, rows = 0;
  for (int m = 3; m <= pairs / 2; ++m)
    if (pairs % m == 0 && std::abs(m - square) <= square / 2 &&
        (around == 0 || std::abs(m - square) < std::abs(around - square))) {
      around = m;
      rows = pairs / m;
    }
  if (around == 0) {  // no divisor near: the nearest grid
    // For 14 faces, pairs is 7 without a usable divisor: the grid becomes 4 x 2, which makes 16
    // faces.
    around = std::max(3, int(std::lround(square)));
    rows = std::max(2, int(std::lround(double(pairs) / around)));
  }
  const int bands = rows + 1;

  auto scene = makeScene(640, 480);
  Scene& s = *scene;
  std::vector<Vertex> v;
  const double pi = std::acos(-1.0), tiltX = 0.5, tiltZ = 0.3;
  const auto put = [&](double x, double y, double z) {
    const double y1 = y * std::cos(tiltX) - z * std::sin(tiltX);
    const double z1 = y * std::sin(tiltX) + z * std::cos(tiltX);
    const double x2 = x * std::cos(tiltZ) - y1 * std::sin(tiltZ);
    const double y2 = x * std::sin(tiltZ) + y1 * std::cos(tiltZ);
    v.push_back({float(x2), float(y2), float(z1)});
  };
  put(0, 1, 0);
  for (int b = 1; b < bands; ++b) {
    const double theta = pi * b / bands;
    for (int a = 0; a < around; ++a) {
      const double phi = 2 * pi * a / around;
      put(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    }
  }
  put(0, -1, 0);
  const int south = int(v.size()) - 1;
  // Ring 1 starts at index 1, after the north pole; the remainder leads the last segment back to
  // the first vertex and closes the seam.
  const auto ring = [&](int b, int a) { return uint16_t(1 + (b - 1) * around + a % around); };
  std::vector<Face> f;
  for (int a = 0; a < around; ++a) f.push_back({0, ring(1, a + 1), ring(1, a)});
  for (int b = 1; b + 1 < bands; ++b)
    for (int a = 0; a < around; ++a) {
      f.push_back({ring(b, a), ring(b, a + 1), ring(b + 1, a + 1)});
      f.push_back({ring(b, a), ring(b + 1, a + 1), ring(b + 1, a)});
    }
  // The ring vertices run opposite to the north fan's, which keeps the winding the same seen from
  // outside.
  for (int a = 0; a < around; ++a)
    f.push_back({uint16_t(south), ring(bands - 1, a), ring(bands - 1, a + 1)});

  s.vertexCount = uint16_t(v.size());
  s.faceCount = uint16_t(f.size());
  std::copy(v.begin(), v.end(), s.TransformedVertices.begin());
  std::copy(f.begin(), f.end(), s.Faces.begin());
  if (made) *made = int(f.size());
  return compose3dsFile(s);
}

}  // namespace orlesk::shell
