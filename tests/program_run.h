// Running the built program from a test: its output, its exit code and the
// files it leaves in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace orlesk::test {

// Runs `command` through the shell; its standard output and exit code (-1
// when it did not end by exiting).
inline std::pair<std::string, int> runCapturing(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (!pipe) return {out, -1};
  std::array<char, 4096> buffer;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    out.append(buffer.data(), n);
  const int status = pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

inline std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// A fresh folder for each test, removed after it, in which the program runs
// with its output in out.txt and err.txt.
class ProgramFolder : public ::testing::Test {
 protected:
  std::filesystem::path dir;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("orlesk-" + std::string(info->test_suite_name()) + "-" + std::to_string(::getpid()) +
           "-" + info->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the program with `args` and the script text in the file "script";
  // returns the exit code.
  int run(const std::string& args, const std::string& script = "",
          const std::string& binary = ORLESK_BINARY) {
    std::ofstream(dir / "script") << script;
    const std::string command =
        "cd '" + dir.string() + "' && '" + binary + "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string read(const std::string& name) const { return readWhole(dir / name); }
  // The value of one line of a state file, or "<missing>".
  std::string stateValue(const std::string& file, const std::string& name) const {
    std::istringstream in(read(file));
    for (std::string line; std::getline(in, line);)
      if (line.rfind(name + " ", 0) == 0) return line.substr(name.size() + 1);
    return "<missing>";
  }
};

}  // namespace orlesk::test
