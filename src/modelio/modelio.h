// Model files: the built-in meshes, the 3DS and ASC readers and writers, and
// the raw texture loader. Readers replace only Vertices, Faces and the two
// counts; the caller fits the mesh and rebuilds the derived arrays.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scene/result.h"
#include "scene/store.h"

namespace orlesk {

// The largest model file taken: an ASC file of 65535 vertices and 65535
// faces, the most the readers can use, takes about 12 MB.
inline constexpr std::size_t kMaxModelFileBytes = std::size_t(64) << 20;

enum class PastLimit { Refuse, Ignore };

// Reads a regular file of at most `limit` bytes whole and never blocks: a
// directory, FIFO, device or socket is refused before anything is read. A
// longer file is refused, or with PastLimit::Ignore read up to `limit` bytes.
// `out` is left as it was unless the read succeeds.
Result readWholeFile(const std::string& path, std::vector<uint8_t>& out,
                     std::size_t limit = kMaxModelFileBytes, PastLimit past = PastLimit::Refuse);
// Reads standard input to its end; refused past `limit` bytes.
Result readStandardInput(std::vector<uint8_t>& out, std::size_t limit);

// Writes `bytes` to a new temporary file beside `path`, syncs it and renames
// it over `path`, so that a failure part-way leaves the old file as it was;
// only that temporary file is ever removed. Only a regular file (or a link to
// one) is replaced: a directory, device or FIFO at `path` is refused.
Result writeWholeFile(const std::string& path, std::span<const uint8_t> bytes);

// The model formats the program reads, in the order the open-file dialog
// and the help name them; the row's index is the state's modelFileKind. A
// new format is a row in kModelFormats (read_model.cpp) and its reader.
struct ModelFormat {
  std::string_view name;     // "3DS"
  std::string_view pattern;  // the dialog's file-name glob, "*.3ds"
  // Whether an image is of this format; null for the one that takes every
  // image no other format claims.
  bool (*recognises)(std::span<const uint8_t> image);
  Result (*read)(Scene& scene, std::span<const uint8_t> image);
};
// "3DS or ASC", and "*.3ds *.asc": the formats as the dialog and help name them.
std::string modelFormatNames();
std::string modelFormatPatterns();

// The format of an image: the first that recognises it, else the one that
// takes the rest. 0 for a 3DS image (first two bytes 0x4D4D little-endian),
// 1 for anything else, including images shorter than two bytes.
uint8_t modelFileKindOf(std::span<const uint8_t> image);

// The one place that picks the reader: reads the image with its format's
// reader and records the format in scene.modelFileKind. The error is the
// reader's own.
Result readModel(Scene& scene, std::span<const uint8_t> image);

// Each reader leaves the store's mesh untouched when it refuses an image.
Result read3dsModel(Scene& scene, std::span<const uint8_t> image);
Result readAscModel(Scene& scene, std::span<const uint8_t> image);

void loadBuiltInObject(Scene& scene);
void loadBuiltInTetrahedron(Scene& scene);

// Appends the decimal digits of `value`.
void formatUnsigned(uint32_t value, std::string& out);
// Appends |value| with its fraction cut after at most six digits; a negative
// value's minus sign replaces the last character already in `out` (so
// "X:  " becomes "X: -"), or is appended when `out` is empty.
void formatReal(float value, std::string& out);

// The writers export TransformedVertices (the last frame's positions) and
// Faces, for the current counts.
std::string composeAscText(const Scene& scene);
Result writeAscModel(const Scene& scene, const std::string& path = "object.asc");
std::vector<uint8_t> compose3dsFile(const Scene& scene);
Result write3dsModel(const Scene& scene, const std::string& path = "object.3ds");

// 512 x 512 pixels of three bytes (B, G, R), no header.
inline constexpr std::size_t kRawTextureBytes = 512 * 512 * 3;

// False, with Texture unchanged, when `file` is shorter than a full image;
// bytes past the first kRawTextureBytes are ignored.
bool expandRawTexture(std::span<const uint8_t> file, Scene& scene);
// Reads the first kRawTextureBytes of `path` into `rawFileBuffer` and
// expands them. The buffer is freed when the file cannot be read and kept as
// it was when the file is too short; Texture changes only on success.
Result loadRawTextureFile(const std::string& path, Scene& scene,
                          std::vector<uint8_t>& rawFileBuffer);

}  // namespace orlesk
