/*
 * Keeps the table of model formats and answers from it which names and patterns to show, which
 * kind an image is and which reader takes it. A row's index is also the kind stored in the scene,
 * so reordering rows renumbers the kinds.
 */
#include "modelio/modelio.h"

namespace orlesk {
namespace {

bool is3dsImage(std::span<const uint8_t> image) {
  return image.size() >= 2 && image[0] == 0x4D && image[1] == 0x4D;
}

// ASC, a text format with no mark of its own, takes what the others leave.
constexpr ModelFormat kModelFormats[] = {
    {"3DS", "*.3ds", is3dsImage, read3dsModel},
    {"ASC", "*.asc", nullptr, readAscModel},
};

template <typename Part>
std::string joined(std::string_view between, Part part) {
  std::string out;
  for (const ModelFormat& f : kModelFormats) {
    if (!out.empty()) out += between;
    out += part(f);
  }
  return out;
}

}  // namespace

std::string modelFormatNames() {
  return joined(" or ", [](const ModelFormat& f) { return f.name; });
}

std::string modelFormatPatterns() {
  return joined(" ", [](const ModelFormat& f) { return f.pattern; });
}

uint8_t modelFileKindOf(std::span<const uint8_t> image) {
  // The catch-all row is remembered, not returned at once, so it may stand anywhere in the table
  // without hiding a later format.
  uint8_t rest = 0;
  for (uint8_t kind = 0; kind < std::size(kModelFormats); ++kind) {
    const ModelFormat& f = kModelFormats[kind];
    if (f.recognises == nullptr)
      rest = kind;
    else if (f.recognises(image))
      return kind;
  }
  return rest;
}

Result readModel(Scene& scene, std::span<const uint8_t> image) {
  // Set before the reader runs, so the kind changes even when the image is then refused.
  scene.modelFileKind = modelFileKindOf(image);
  return kModelFormats[scene.modelFileKind].read(scene, image);
}

}  // namespace orlesk
