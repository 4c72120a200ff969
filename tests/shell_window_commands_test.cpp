// The keys, wheel and file opening only the window has, driven through the
// runner's platform with the window's commands turned on; and the runner
// itself, which must take the same keys and do nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/app.h"
#include "shell/headless.h"
#include "shell/png_writer.h"
#include "shell/script.h"

namespace orlesk::shell {
namespace {

namespace fs = std::filesystem;

const std::string kSamples = std::string(ORLESK_SOURCE_DIR) + "/samples/";

struct ScriptRun {
  LabelRenderer label;
  std::unique_ptr<HeadlessPlatform> platform;
  std::unique_ptr<App> app;

  // Runs the script on the cube at 640x480; `window` turns on the window's
  // own commands.
  void start(const std::string& script, bool window) {
    label.open();
    std::vector<ScriptLine> lines;
    const Result parsed = parseScript(script, lines);
    ASSERT_TRUE(parsed) << parsed.error;
    platform = std::make_unique<HeadlessPlatform>(std::move(lines));
    app = std::make_unique<App>(*platform, label);
    StartOptions options;
    options.screenWidth = 640;
    options.screenHeight = 480;
    options.seed = 3;
    options.threads = 1;
    options.window = window;
    options.modelPath = kSamples + "cube.3ds";
    ASSERT_FALSE(app->startUp(options).has_value());
    ASSERT_EQ(app->run(), 0);
  }
};

TEST(WindowCommands, TheRunnerTakesTheWindowsKeysAndDoesNothing) {
  ScriptRun plain, keyed;
  // Every message costs a frame: the same number of keys that do nothing.
  plain.start("key Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nframes 2\n", false);
  // H, P, Home, Backspace, O, Print Screen.
  keyed.start("key H\nkey P\nkey 0x24\nkey Backspace\nkey O\nkey 0x2C\nframes 2\n", false);
  EXPECT_EQ(stateText(keyed.app->scene()), stateText(plain.app->scene()));
  EXPECT_EQ(keyed.app->client().pixels, plain.app->client().pixels);
}

TEST(WindowCommands, BackspaceHomeAndOpeningAModel) {
  ScriptRun run;
  const std::string bad = testing::TempDir() + "orlesk-not-a-model.asc";
  std::ofstream(bad) << "not a model\n";
  run.start("key Backspace\nkey 0x24\nkey F11\ndialog " + bad + "\nkey O\n", true);
  Scene& s = run.app->scene();
  EXPECT_EQ(s.RenderMode, 0);  // back from mode 1
  // Home: the farthest corner of the fitted cube (sqrt 3 from the centre)
  // reaches to 4 pixels short of the nearer view edge, 480 - 100 - 240.
  EXPECT_NEAR(s.zoom, (140 - 1 - 4) / std::sqrt(3.0f), 1e-3);
  EXPECT_EQ(s.vertexCount, 8u) << "a bad file leaves the cube";
  EXPECT_EQ(run.app->status().text().rfind("cannot open orlesk-not-a-model.asc: ", 0), 0u)
      << run.app->status().text();

  ScriptRun opened;
  opened.start("key F2\ndialog " + kSamples + "octahedron.asc\nkey O\nstate " + testing::TempDir() +
                   "orlesk-opened.state\n",
               true);
  EXPECT_EQ(opened.app->scene().MeshSource, MeshSource::File);
  EXPECT_EQ(opened.app->scene().vertexCount, 6u);
  EXPECT_NE(opened.app->status().text().find("octahedron.asc"), std::string::npos);
}

TEST(WindowCommands, PSavesTheClientImageUnderANewName) {
  const fs::path dir = fs::path(testing::TempDir()) / ("orlesk-p-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  ScriptRun run;
  run.start("frames 1\nkey P\nkey P\n", true);
  fs::current_path(before);
  int saved = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    ++saved;
    EXPECT_EQ(entry.path().filename().string().rfind("orlesk-", 0), 0u);
    ClientImage image;
    const Result read = readPng(entry.path().string(), image);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 410);
  }
  EXPECT_EQ(saved, 2) << "the second P must not replace the first picture";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orlesk::shell
