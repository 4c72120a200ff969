// A build without Mesa's EGL: this test links the GL side's stub, whatever
// the machine has installed.
#include <gtest/gtest.h>

#include "shell/bench.h"

namespace orlesk::shell {
namespace {

TEST(MissingGl, AgainstLlvmpipeFailsNamingThePackages) {
  BenchOptions options;
  options.start.screenWidth = 640;
  options.start.screenHeight = 480;
  options.start.modelPath = std::string(ORLESK_SOURCE_DIR) + "/samples/cube.3ds";
  options.frames = 1;
  options.against = "llvmpipe";
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const int code = runBench(options);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_NE(err.find("libegl-dev"), std::string::npos) << err;
  EXPECT_NE(err.find("libopengl-dev"), std::string::npos) << err;
  EXPECT_EQ(out, "");  // refused before anything was measured
}

}  // namespace
}  // namespace orlesk::shell
