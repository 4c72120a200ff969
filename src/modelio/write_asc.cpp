#include <cmath>
#include <limits>

#include "modelio/modelio.h"

namespace orlesk {

namespace {

// Longest lines: a vertex line with three ten-digit integer parts and six
// fraction digits each, a face line with its material line.
constexpr std::size_t kVertexLineBytes = 96;
constexpr std::size_t kFaceLinesBytes = 96;

}  // namespace

void formatUnsigned(uint32_t value, std::string& out) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(digits[--count]);
}

void formatReal(float value, std::string& out) {
  if (std::signbit(value)) {
    if (out.empty()) {
      out.push_back('-');
    } else {
      out.back() = '-';
    }
  }
  long double magnitude = std::fabs(static_cast<long double>(value));
  // Values without a place in an unsigned 32-bit integer part are written
  // as readable numbers: NaN as 0.0, 2^32 and more (infinity too) as the
  // largest integer part. No visible mesh comes near either.
  if (std::isnan(magnitude)) magnitude = 0.0L;
  if (magnitude >= 4294967296.0L) {
    formatUnsigned(std::numeric_limits<uint32_t>::max(), out);
    out += ".0";
    return;
  }
  // A float has at most 24 significant bits, so each step below is exact in
  // extended precision: the digits are the stored value's exact decimal
  // expansion, cut after the sixth.
  const uint32_t whole = static_cast<uint32_t>(magnitude);
  formatUnsigned(whole, out);
  out.push_back('.');
  long double fraction = magnitude - whole;
  for (int i = 0; i < 6; ++i) {
    fraction *= 10.0L;
    const int digit = static_cast<int>(fraction);
    out.push_back(char('0' + digit));
    fraction -= digit;
    if (fraction == 0.0L) break;
  }
}

std::string composeAscText(const Scene& scene) {
  const uint32_t vertexCount = scene.vertexCount;
  const uint32_t faceCount = scene.faceCount;
  std::string text;
  text.reserve(256 + vertexCount * kVertexLineBytes + faceCount * kFaceLinesBytes);

  text += "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n";
  text += "Named Object: \"Object01\"\r\n";
  text += "Tri-mesh, Vertices:  ";
  formatUnsigned(vertexCount, text);
  text += " Faces:  ";
  formatUnsigned(faceCount, text);
  text += " \r\n";

  text += "Vertex list: \r\n";
  for (uint32_t i = 0; i < vertexCount; ++i) {
    const Vector& v = scene.TransformedVertices[i];
    text += "Vertex  ";
    formatUnsigned(i, text);
    text += ":  X:  ";
    formatReal(v.x, text);
    text += " Y:  ";
    formatReal(v.y, text);
    text += " Z:  ";
    formatReal(v.z, text);
    text += "\r\n";
  }

  text += "Face list: \r\n";
  for (uint32_t f = 0; f < faceCount; ++f) {
    const Face& face = scene.Faces[f];
    text += "Face ";
    formatUnsigned(f, text);
    text += ":    A: ";
    formatUnsigned(face.a, text);
    text += "  B:  ";
    formatUnsigned(face.b, text);
    text += " C: ";
    formatUnsigned(face.c, text);
    text += "  AB:1 BC:1 CA:1  \r\n";
    text += "Material:\"r0g0b255a255\"\r\n";
  }
  return text;
}

Result writeAscModel(const Scene& scene, const std::string& path) {
  const std::string text = composeAscText(scene);
  return writeWholeFile(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace orlesk
