// Model files: the built-in meshes, the 3DS and ASC readers and writers, and
// the raw texture loader. Readers replace only Vertices, Faces and the two
// counts; the caller fits the mesh and rebuilds the derived arrays.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scene/store.h"

namespace orlesk {

// error is one short sentence for standard error; empty when ok.
struct ReadResult {
  bool ok;
  std::string error;
};

// Reads a whole file; `out` is left as it was unless the read succeeds.
ReadResult readWholeFile(const std::string& path, std::vector<uint8_t>& out);

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path`, so a failure part-way never replaces a good file with a broken one.
bool writeWholeFile(const std::string& path, std::span<const uint8_t> bytes);

// 0 for a 3DS image (first two bytes 0x4D4D little-endian), 1 for anything
// else, including images shorter than two bytes.
uint8_t modelFileKindOf(std::span<const uint8_t> image);

// Both readers leave the store's mesh untouched when they refuse an image.
ReadResult read3dsModel(Scene& scene, std::span<const uint8_t> image);
ReadResult readAscModel(Scene& scene, std::span<const uint8_t> image);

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
bool writeAscModel(const Scene& scene, const std::string& path = "object.asc");
std::vector<uint8_t> compose3dsFile(const Scene& scene);
bool write3dsModel(const Scene& scene, const std::string& path = "object.3ds");

// 512 x 512 pixels of three bytes (B, G, R), no header.
inline constexpr std::size_t kRawTextureBytes = 512 * 512 * 3;

// False, with Texture unchanged, when `file` is shorter than a full image;
// bytes past the first kRawTextureBytes are ignored.
bool expandRawTexture(std::span<const uint8_t> file, Scene& scene);
// Reads `path` whole into `rawFileBuffer` and expands it. The buffer is
// freed when the file cannot be read and kept as it was when the file is too
// short; Texture changes only on success.
ReadResult loadRawTextureFile(const std::string& path, Scene& scene,
                              std::vector<uint8_t>& rawFileBuffer);

}  // namespace orlesk
