#include "shell/start_maps_data.h"

// ORLESK_START_MAPS names the file that the build's bake_start_maps wrote
// before this one is compiled.
__asm__(
    ".pushsection .rodata.orlesk_start_maps,\"a\"\n"
    ".balign 64\n"
    ".globl orleskStartMapsBegin\n"
    ".hidden orleskStartMapsBegin\n"
    "orleskStartMapsBegin:\n"
    ".incbin \"" ORLESK_START_MAPS
    "\"\n"
    ".globl orleskStartMapsEnd\n"
    ".hidden orleskStartMapsEnd\n"
    "orleskStartMapsEnd:\n"
    ".popsection\n");

extern "C" {
__attribute__((visibility("hidden"))) extern const uint8_t orleskStartMapsBegin[];
__attribute__((visibility("hidden"))) extern const uint8_t orleskStartMapsEnd[];
}

namespace orlesk::shell {

std::span<const uint8_t> programStartMaps() { return {orleskStartMapsBegin, orleskStartMapsEnd}; }

}  // namespace orlesk::shell
