// The program's own command line: help, version, the benchmark's listing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_run.h"

namespace {

// Runs orlesk with `args`; its stdout and exit code.
std::pair<std::string, int> run(const std::string& args, const std::string& prefix = "",
                                const char* errors = "2>/dev/null") {
  // Builds one shell command line: prefix, quoted binary, args, redirection. The prefix can
  // therefore change directory or environment for the program, and args go in as they are, so
  // callers put their own quotes around paths. By default stderr is dropped; a test that reads
  // messages from it passes "2>&1".
  return orlesk::test::runCapturing(prefix + "'" ORLESK_BINARY "' " + args + " " + errors);
}

TEST(ShellCli, HelpListsEveryKeyAfterTheOptions) {
  const auto [out, code] = run("--help");
  EXPECT_EQ(code, 0);
  const std::size_t keys = out.find("Keys and mouse in the window:");
  ASSERT_NE(keys, std::string::npos) << out;
  // A missing --screen fails here too, because npos is the largest value.
  EXPECT_GT(keys, out.find("--screen"));
  // The trailing space keeps "F1 " from being satisfied by the line for F11 or F12. The search
  // below starts at the heading and wants a line start with two blanks, so the same word among the
  // options or inside a description does not count.
  for (const char* key : {"Space ",
                          "Tab ",
                          "F1 ",
                          "F2 ",
                          "F3, keypad +",
                          "F4, keypad -",
                          "F5 ",
                          "F6 ",
                          "F7 ",
                          "F8 ",
                          "F9 ",
                          "F11 ",
                          "F12 ",
                          "D ",
                          "T ",
                          "X ",
                          "left drag",
                          "right drag",
                          "Esc, close box",
                          "H ",
                          "P, Print Screen",
                          "Home ",
                          "mouse wheel",
                          "Backspace ",
                          "O, drop a file"})
    EXPECT_NE(out.find("\n  " + std::string(key), keys), std::string::npos) << key;
}

TEST(ShellCli, VersionPrintsTheVersion) {
  const auto [out, code] = run("--version");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, std::string("orlesk ") + ORLESK_VERSION + "\n");
}

TEST(ShellCli, BenchNamesEachModeBesideItsNumber) {
  const auto [out, code] = run(
      "--bench --screen 640x480 --frames 2 --modes 1,13 '" ORLESK_SOURCE_DIR "/samples/cube.3ds'");
  EXPECT_EQ(code, 0);
  // The number is padded to two places, hence two blanks before the 1 and one before the 13.
  EXPECT_NE(out.find("mode  1  Flat Shading "), std::string::npos) << out;
  EXPECT_NE(out.find("mode 13  Simple line without z coord. interp."), std::string::npos) << out;
}

TEST(ShellCli, HeadlessScreenshotsWithTheStatusLineRepeat) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's files.
  const fs::path dir = fs::path(testing::TempDir()) / ("orlesk-shots-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before the program reads it. The script and shot.png are relative names, so the run has
  // to change into dir first.
  std::ofstream(dir / "script") << "key F1\nkey F11\nkey F2\nframes 20\nscreenshot shot.png\n";
  const std::string args =
      "--headless --screen 800x600 --seed 2 --script script '" ORLESK_SOURCE_DIR
      "/samples/cube.3ds'";
  const std::string inDir = "cd '" + dir.string() + "' && ";
  auto shot = [&] {
    std::ifstream in(dir / "shot.png", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  ASSERT_EQ(run(args, inDir).second, 0);
  // Held in memory because the second run writes to the same file name.
  const std::string first = shot();
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(run(args, inDir).second, 0);
  EXPECT_EQ(shot(), first);
  fs::remove_all(dir);
}

TEST(ShellCli, NoDisplayIsToldApartFromARefusedOne) {
  const std::string args = "--screen 640x480 '" ORLESK_SOURCE_DIR "/samples/cube.3ds'";
  {
    // With all three variables removed there is neither an X nor a Wayland display to find, and no
    // SDL driver chosen by the caller's environment.
    const auto [out, code] =
        run(args, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ", "2>&1");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("no display configured"), std::string::npos) << out;
  }
  {
    // No server listens there: every attempt is refused, within about a second.
    const auto [out, code] =
        run(args, "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:4093 ", "2>&1");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("the display (DISPLAY=:4093) refused the connection"), std::string::npos)
        << out;
  }
}

TEST(ShellCli, ExportConfirmsWithBothFullPathsOnlyWhenBothAreWritten) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / ("orlesk-cli-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "script") << "key F8\nframes 1\n";
  const std::string args = "--headless --screen 640x480 --script '" + (dir / "script").string() +
                           "' '" ORLESK_SOURCE_DIR "/samples/cube.3ds'";
  const std::string inDir = "cd '" + dir.string() + "' && ";
  {
    const auto [out, code] = run(args, inDir);
    EXPECT_EQ(code, 0);
    // Compares the whole of stdout, so any further line would fail. The names are relative to the
    // directory the run changed into, yet the message has to give full paths.
    EXPECT_EQ(out, "exported " + (dir / "object.asc").string() + " and " +
                       (dir / "object.3ds").string() + "\n");
  }
  fs::remove(dir / "object.3ds");
  // A directory of that name makes only the second file impossible to write; object.asc can still
  // be written. Half an export must not be confirmed.
  fs::create_directory(dir / "object.3ds");  // cannot be written as a file
  {
    const auto [out, code] = run(args, inDir);
    EXPECT_EQ(out.find("exported"), std::string::npos) << out;
  }
  fs::remove_all(dir);
}

}  // namespace
