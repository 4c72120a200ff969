/*
 * Runs the open-file dialog against small shell scripts that play zenity or kdialog, and checks
 * the command line they receive and how their answer is read. The fixture makes a fresh directory
 * the whole PATH, so a program exists for the code under test just when a test has written it
 * there. A test writes a script, calls ask, and then looks at the chosen path, the Result and the
 * recorded arguments. A cancel gives no path and a good Result, while a failure gives no path and
 * an error text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "modelio/import.h"
#include "shell/file_dialog.h"

namespace orlesk::shell {
namespace {

// Stand-in dialog programs on a PATH of their own: each records its
// arguments one per line and answers with a fixed output and exit status.
class ShellFileDialog : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "orlesk_dialog_XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern holds the real directory name
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // getenv gives null when PATH is unset, and a string must not be built from null. The copy is
    // taken before setenv replaces the value.
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    setenv("PATH", dir.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    // rmdir removes only empty directories, so the files go first and then the subdirectory. Names
    // that a test did not create simply fail to be removed. A test that writes a file under a new
    // name must add it here.
    for (const char* name : {"zenity", "kdialog", "args", "model one.3ds"})
      std::remove((dir + "/" + name).c_str());
    rmdir((dir + "/sub").c_str());
    rmdir(dir.c_str());
  }
  // The script finds its own directory by cutting the last part off $0 and overwrites args there
  // on each run. The answer is put between single quotes, so it may hold spaces and newlines but
  // no single quote.
  void fakeDialog(const char* program, const std::string& answer, int status) {
    const std::string file = dir + "/" + program;
    std::ofstream(file) << "#!/bin/sh\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"${0%/*}/args\"\n"
                        << "printf '%s' '" << answer << "'\n"
                        << "exit " << status << "\n";
    // The stream creates the file without execute permission. It is a temporary, closed at the end
    // of its statement, so the script is complete before it runs.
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

// The dialog's answer; `result` gets what the run says of itself.
std::optional<std::string> ask(const FileDialog& dialog, const std::string& startPath,
                               Result* result = nullptr) {
  std::optional<std::string> chosen;
  const Result r = runOpenFileDialog(dialog, startPath, chosen);
  if (result) *result = r;
  return chosen;
}

TEST_F(ShellFileDialog, ZenityGetsFiltersAndStartPathUninterpreted) {
  const std::string chosen = dir + "/model one.3ds";
  // The file has to exist, because an answer that names no file counts as a cancel.
  std::ofstream(chosen) << "x";
  fakeDialog("zenity", chosen + "\n", 0);
  // Starts as a failure, so the checks below show that the run reported success.
  Result r = failure("stale");
  // The start path holds shell syntax and must arrive as one unchanged argument. The newline after
  // the answer is not part of the returned path.
  EXPECT_EQ(ask(kModelFileDialog, "$(touch pwned); last.raw", &r), chosen);
  EXPECT_TRUE(r);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(arguments(),
            "--file-selection\n"
            "--title=Open a model\n"
            "--file-filter=Models (3DS, ASC, OBJ, STL, PLY, glTF, ...) | " +
                anyLetterCase(modelFilePatterns()) +
                "\n"
                "--file-filter=All files | *\n"
                "--filename=$(touch pwned); last.raw\n");

  // With an empty start path the --filename argument is left out altogether.
  fakeDialog("zenity", "", 0);
  ask(kRawFileDialog, "");
  EXPECT_EQ(arguments(),
            "--file-selection\n"
            "--title=Open a 512 \u00d7 512 RAW texture\n"
            "--file-filter=RAW textures (*.raw) | *.[rR][aA][wW]\n"
            "--file-filter=All files | *\n");
}

TEST(ShellFileDialogFilter, ExtensionsInAnyLetterCase) {
  // Each letter becomes a lower and upper case pair, whichever case it had, while digits, dots,
  // stars and spaces pass unchanged.
  EXPECT_EQ(anyLetterCase("*.3ds *.Obj *"), "*.3[dD][sS] *.[oO][bB][jJ] *");
}

TEST_F(ShellFileDialog, KdialogWhenZenityIsAbsent) {
  const std::string chosen = dir + "/model one.3ds";
  std::ofstream(chosen) << "x";
  fakeDialog("kdialog", chosen + "\n", 0);
  EXPECT_EQ(ask(kRawFileDialog, ""), chosen);
  // The start path comes before the filters as a plain argument, so "." holds its place when there
  // is none. The record cannot tell a newline inside an argument from the end of one.
  EXPECT_EQ(arguments(),
            "--title\nOpen a 512 \u00d7 512 RAW texture\n--getopenfilename\n.\n"
            "*.[rR][aA][wW]|RAW textures (*.raw)\n*|All files\n");
  ask(kModelFileDialog, chosen);
  EXPECT_EQ(arguments(), "--title\nOpen a model\n--getopenfilename\n" + chosen + "\n" +
                             anyLetterCase(modelFilePatterns()) +
                             "|Models (3DS, ASC, OBJ, STL, PLY, glTF, ...)\n*|All files\n");
}

TEST_F(ShellFileDialog, AnswersThatCountAsCancel) {
  const std::string chosen = dir + "/model one.3ds";
  std::ofstream(chosen) << "x";
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  // Exit status 1 outweighs any output. With status 0, an empty line, a missing file or a
  // directory is still no choice, yet none of these is an error.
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
    Result r;
    EXPECT_EQ(ask(kModelFileDialog, "", &r), std::nullopt) << c.what;
    EXPECT_TRUE(r) << c.what << ": " << r.error;
  }
}

// Failures say why; a FIFO is handed on so that its reader refuses it by name.
TEST_F(ShellFileDialog, FailuresAndSpecialFilesAreNoCancel) {
  // Status 1 means cancel, but status 5 is reported as a failure. In the second script $$ is the
  // shell's own process id, so it ends itself by signal 9.
  const struct {
    const char* what;
    const char* script;
    const char* error;
  } cases[] = {
      {"exit status 5", "exit 5", "zenity failed with exit status 5"},
      {"killed", "kill -KILL $$", "zenity was ended by signal 9"},
  };
  for (const auto& c : cases) {
    const std::string file = dir + "/zenity";
    std::ofstream(file) << "#!/bin/sh\n" << c.script << "\n";
    chmod(file.c_str(), 0755);
    Result r;
    EXPECT_EQ(ask(kModelFileDialog, "", &r), std::nullopt) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
  }
  const std::string pipe = dir + "/args";  // removed at the end
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const std::string file = dir + "/zenity";
  // Written by hand because the script from fakeDialog redirects into args, which is the FIFO
  // here, and would block until something opened it for reading.
  std::ofstream(file) << "#!/bin/sh\nprintf '%s\\n' '" << pipe << "'\n";
  chmod(file.c_str(), 0755);
  Result r;
  EXPECT_EQ(ask(kModelFileDialog, "", &r), pipe);
  EXPECT_TRUE(r) << r.error;
}

TEST_F(ShellFileDialog, NoDialogProgramIsAnError) {
  // No script is written, so the directory on PATH holds neither program.
  Result r;
  EXPECT_EQ(ask(kModelFileDialog, "", &r), std::nullopt);
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("zenity"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace orlesk::shell
