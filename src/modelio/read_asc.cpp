// The ASC reader does not parse lines or fields: it moves forward through the
// text with searches for keywords, letters and digits and reads the numbers
// it lands on. Every search and every number stops at the end of the image;
// a search that finds nothing refuses the file.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "modelio/modelio.h"

namespace orlesk {

namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kRealStart = ".-0123456789";
constexpr std::string_view kAxes = "XYZ";
constexpr std::size_t kNone = std::string_view::npos;
constexpr int kMaxFractionDigits = 7;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class AscText {
 public:
  explicit AscText(std::span<const uint8_t> image)
      : text_(reinterpret_cast<const char*>(image.data()), image.size()) {}

  // Searches start one byte after the current position, except the first
  // one of the file, which may match at offset 0.
  std::size_t find(std::string_view word, std::size_t from) const {
    return from > text_.size() ? kNone : text_.find(word, from);
  }
  std::size_t findAny(std::string_view set, std::size_t from) const {
    return from > text_.size() ? kNone : text_.find_first_of(set, from);
  }

  // The last digit of the run that starts at `first`.
  std::size_t runEnd(std::size_t first) const {
    std::size_t last = first;
    while (last + 1 < text_.size() && isDigit(text_[last + 1])) ++last;
    return last;
  }

  // The run's value is summed from the right in 32 bits that wrap, which for
  // the nine digits a count can have is the plain value. Longer runs give
  // their value modulo 2^32; only its low 16 bits are kept, so a run reads as
  // its value modulo 65536 whatever its length.
  uint16_t parseUnsigned(std::size_t last, std::size_t first) const {
    uint32_t value = 0;
    uint32_t place = 1;
    for (std::size_t i = last + 1; i-- > first;) {
      value += uint32_t(text_[i] - '0') * place;
      place *= 10;
    }
    return uint16_t(value);
  }

  // A count is the run's plain value, which must fit the store: false for
  // anything above 65535, however many digits it has.
  bool parseCount(std::size_t last, std::size_t first, uint16_t& count) const {
    while (first < last && text_[first] == '0') ++first;
    if (last - first >= 5) return false;
    uint32_t value = 0;
    for (std::size_t i = first; i <= last; ++i) value = value * 10 + uint32_t(text_[i] - '0');
    if (value > 65535) return false;
    count = uint16_t(value);
    return true;
  }

  // The run itself for a message, or a note of its length when it is long.
  std::string runText(std::size_t last, std::size_t first) const {
    if (last - first < 20) {
      std::string quoted(1, '\'');
      quoted.append(text_.substr(first, last - first + 1)).push_back('\'');
      return quoted;
    }
    return "of " + std::to_string(last - first + 1) + " digits";
  }

  // An optional '-', integer digits, then '.' and at most seven fraction
  // digits, all in extended precision and rounded once to float. No
  // exponent: "1.5e+02" reads 1.5; a bare '-' reads -0.0.
  float parseReal(std::size_t at) const {
    bool negative = false;
    if (at < text_.size() && text_[at] == '-') {
      negative = true;
      ++at;
    }
    long double whole = 0.0L;
    while (at < text_.size() && isDigit(text_[at])) whole = whole * 10.0L + (text_[at++] - '0');
    long double fraction = 0.0L;
    if (at < text_.size() && text_[at] == '.') {
      ++at;
      long double scale = 1.0L;
      for (int k = 0; k < kMaxFractionDigits && at < text_.size() && isDigit(text_[at]); ++k) {
        scale *= 10.0L;
        fraction += (text_[at++] - '0') / scale;
      }
    }
    long double value = whole + fraction;
    if (negative) value = -value;
    return float(value);
  }

 private:
  std::string_view text_;
};

Result refuse(const std::string& why) { return {false, why}; }

}  // namespace

Result readAscModel(Scene& scene, std::span<const uint8_t> image) {
  const AscText text(image);

  // Counts. The first "Vertices" anywhere is taken, even inside an object
  // name: "Vertices2" gives two vertices.
  std::size_t at = text.find("Vertices", 0);
  if (at == kNone) return refuse("the text has no \"Vertices\" header");
  std::size_t first = text.findAny(kDigits, at + 1);
  if (first == kNone) return refuse("the text has no vertex count after \"Vertices\"");
  at = text.runEnd(first);
  uint16_t vertexCount = 0;
  if (!text.parseCount(at, first, vertexCount))
    return refuse("the vertex count " + text.runText(at, first) + " is above 65535");

  at = text.find("Face", at + 1);
  if (at == kNone) return refuse("the text has no face count");
  first = text.findAny(kDigits, at + 1);
  if (first == kNone) return refuse("the text has no face count");
  at = text.runEnd(first);
  uint16_t faceCount = 0;
  if (!text.parseCount(at, first, faceCount))
    return refuse("the face count " + text.runText(at, first) + " is above 65535");
  // A mesh without faces shows nothing at all.
  if (faceCount == 0) return refuse("the face count is 0: the file gives no face");

  // The headings only move the position; they are needed only when entries
  // follow them.
  std::vector<Vertex> vertices(vertexCount);
  std::size_t heading = text.find("Vert", at + 1);
  if (heading != kNone) {
    at = heading + 1;
  } else if (vertexCount > 0) {
    return refuse("the text has no vertex list");
  }
  // Entries are numbered by their order in the file, not by their own
  // numbers. Each coordinate's position stays at its first character, so the
  // next search starts inside the number.
  for (Vertex& v : vertices) {
    at = text.find("Vert", at + 1);
    if (at == kNone) return refuse("the text ends before all counted vertices");
    float* coordinate[3] = {&v.x, &v.y, &v.z};
    for (int axis = 0; axis < 3; ++axis) {
      at = text.find(kAxes.substr(axis, 1), at + 1);
      if (at != kNone) at = text.findAny(kRealStart, at + 1);
      if (at == kNone) return refuse("the text ends inside a vertex entry");
      *coordinate[axis] = text.parseReal(at);
      // An integer part of 39 digits and more reads as infinity, which
      // would spread through the fit to every vertex.
      if (!std::isfinite(*coordinate[axis]))
        return refuse("vertex " + std::to_string(&v - vertices.data()) +
                      " has a coordinate too large for a float");
    }
  }

  std::vector<Face> faces(faceCount);
  heading = text.find("Face", at + 1);
  if (heading != kNone) {
    at = heading;
  } else if (faceCount > 0) {
    return refuse("the text has no face list");
  }
  for (Face& f : faces) {
    at = text.find("Face", at + 1);
    if (at != kNone) at = text.findAny(kDigits, at + 1);
    if (at == kNone) return refuse("the text ends before all counted faces");
    at = text.runEnd(at);
    // The search for a starts two bytes after the face's own number, for b
    // and c three bytes after the previous index: the two bytes behind an
    // index are never looked at.
    uint16_t* index[3] = {&f.a, &f.b, &f.c};
    for (int corner = 0; corner < 3; ++corner) {
      first = text.findAny(kDigits, at + (corner == 0 ? 2 : 3));
      if (first == kNone) return refuse("the text ends inside a face entry");
      at = text.runEnd(first);
      *index[corner] = text.parseUnsigned(at, first);
    }
  }

  std::copy(vertices.begin(), vertices.end(), scene.Vertices.begin());
  std::copy(faces.begin(), faces.end(), scene.Faces.begin());
  scene.vertexCount = vertexCount;
  scene.faceCount = faceCount;
  return {true, {}};
}

}  // namespace orlesk
