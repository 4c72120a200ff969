// The generated sphere of --bench --sphere N: a mesh of a stated face count
// from the checkout alone, so that measurements repeat anywhere.
#pragma once

#include <cstdint>
#include <vector>

namespace orlesk::shell {

inline constexpr int kMinSphereFaces = 12, kMaxSphereFaces = 65534;

// A latitude-longitude sphere of as close to `faces` faces as its grid
// allows (exactly `faces` when it is even and has a fitting divisor), tilted
// so that no grid axis faces the viewer, as a 3DS file image.
std::vector<uint8_t> sphereModel(int faces, int* made = nullptr);

}  // namespace orlesk::shell
