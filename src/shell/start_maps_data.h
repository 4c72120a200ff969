// The image of the start-up maps that the build wrote, carried in the program.
#pragma once

#include <cstdint>
#include <span>

namespace orlesk::shell {

std::span<const uint8_t> programStartMaps();

}  // namespace orlesk::shell
