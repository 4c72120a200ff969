#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell/file_dialog.h"

namespace orlesk::shell {
namespace {

// Stand-in dialog programs on a PATH of their own: each records its
// arguments one per line and answers with a fixed output and exit status.
class ShellFileDialog : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "orlesk_dialog_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    setenv("PATH", dir.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    for (const char* name : {"zenity", "kdialog", "args", "model one.3ds"})
      std::remove((dir + "/" + name).c_str());
    rmdir((dir + "/sub").c_str());
    rmdir(dir.c_str());
  }
  void fakeDialog(const char* program, const std::string& answer, int status) {
    const std::string file = dir + "/" + program;
    std::ofstream(file) << "#!/bin/sh\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"${0%/*}/args\"\n"
                        << "printf '%s' '" << answer << "'\n"
                        << "exit " << status << "\n";
    chmod(file.c_str(), 0755);
  }
  std::string arguments() const {
    std::ifstream in(dir + "/args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir, savedPath;
};

TEST_F(ShellFileDialog, ZenityGetsFiltersAndStartPathUninterpreted) {
  const std::string chosen = dir + "/model one.3ds";
  std::ofstream(chosen) << "x";
  fakeDialog("zenity", chosen + "\n", 0);
  std::string error = "stale";
  const auto answer = runOpenFileDialog(kModelFileDialog, "$(touch pwned); last.raw", &error);
  EXPECT_EQ(answer, chosen);
  EXPECT_EQ(error, "");
  EXPECT_EQ(arguments(),
            "--file-selection\n"
            "--title=Open a 3DS or ASC model\n"
            "--file-filter=3DS or ASC models (*.3ds *.asc) | *.[3][dD][sS] *.[aA][sS][cC]\n"
            "--file-filter=All files | *\n"
            "--filename=$(touch pwned); last.raw\n");

  fakeDialog("zenity", "", 0);
  runOpenFileDialog(kRawFileDialog, "", nullptr);
  EXPECT_EQ(arguments(),
            "--file-selection\n"
            "--title=Open a 512 \u00d7 512 RAW texture\n"
            "--file-filter=RAW textures (*.raw) | *.[rR][aA][wW]\n"
            "--file-filter=All files | *\n");
}

TEST_F(ShellFileDialog, KdialogWhenZenityIsAbsent) {
  const std::string chosen = dir + "/model one.3ds";
  std::ofstream(chosen) << "x";
  fakeDialog("kdialog", chosen + "\n", 0);
  EXPECT_EQ(runOpenFileDialog(kRawFileDialog, "", nullptr), chosen);
  EXPECT_EQ(arguments(),
            "--title\nOpen a 512 \u00d7 512 RAW texture\n--getopenfilename\n.\n"
            "*.[rR][aA][wW]|RAW textures (*.raw)\n*|All files\n");
  runOpenFileDialog(kModelFileDialog, chosen, nullptr);
  EXPECT_EQ(arguments(),
            "--title\nOpen a 3DS or ASC model\n--getopenfilename\n" + chosen +
                "\n*.[3][dD][sS] *.[aA][sS][cC]|3DS or ASC models (*.3ds *.asc)\n*|All files\n");
}

TEST_F(ShellFileDialog, AnswersThatCountAsCancel) {
  const std::string chosen = dir + "/model one.3ds";
  std::ofstream(chosen) << "x";
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  const struct {
    const char* what;
    std::string output;
    int status;
  } cases[] = {
      {"cancel", "", 1},
      {"cancel after output", chosen + "\n", 1},
      {"empty answer", "\n", 0},
      {"no such file", dir + "/gone.3ds\n", 0},
      {"a directory", dir + "/sub\n", 0},
  };
  for (const auto& c : cases) {
    fakeDialog("zenity", c.output, c.status);
    std::string error;
    EXPECT_EQ(runOpenFileDialog(kModelFileDialog, "", &error), std::nullopt) << c.what;
    EXPECT_EQ(error, "") << c.what;
  }
}

TEST_F(ShellFileDialog, NoDialogProgramIsAnError) {
  std::string error;
  EXPECT_EQ(runOpenFileDialog(kModelFileDialog, "", &error), std::nullopt);
  EXPECT_NE(error.find("zenity"), std::string::npos) << error;
}

}  // namespace
}  // namespace orlesk::shell
