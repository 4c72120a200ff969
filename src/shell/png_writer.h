// Screenshots of the client area as PNG files, and reading them back to
// compare a window capture with a headless picture.
#pragma once

#include <string>

#include "scene/result.h"
#include "shell/client_image.h"

namespace orlesk::shell {

// RGB, 8 bits per channel, exactly width x height, written as every output
// is (writeWholeFile): on failure the old file stays as it was and the error
// names the path and the reason.
Result writePng(const std::string& path, const ClientImage& image);

// Any 8- or 16-bit PNG comes back as 0x00RRGGBB pixels: alpha is dropped,
// grey and palette images are expanded, 16-bit channels keep their high byte.
// `out` is only changed on success.
Result readPng(const std::string& path, ClientImage& out);

}  // namespace orlesk::shell
