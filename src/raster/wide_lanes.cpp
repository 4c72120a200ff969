// Which build of the wide fillers' drawing a processor may take.
#include "raster/fillers.h"

namespace orlesk::raster {

bool wideLanesAvailable() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

}  // namespace orlesk::raster
