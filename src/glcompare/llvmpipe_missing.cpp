// The GL side of a build made without Mesa's EGL.
#include "glcompare/llvmpipe.h"

namespace orlesk::glcompare {

namespace {

std::string missing() {
  return std::string("this orlesk was built without Mesa's EGL: install ") + kBuildPackages +
         " and " + kRunPackages + ", then build again";
}

}  // namespace

bool built() { return false; }

Result timeInChild(const Scene&, const Request&) {
  Result r;
  r.error = missing();
  return r;
}

bool drawFlat(int, int, const std::vector<Triangle>&, std::vector<uint32_t>&, std::string* error) {
  if (error) *error = missing();
  return false;
}

}  // namespace orlesk::glcompare
