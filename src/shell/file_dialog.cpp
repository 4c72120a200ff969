/*
 * Shows file choosers and error boxes by running zenity, or kdialog where zenity is not found, as
 * a child process. Both public calls build an argument list and pass it to runCapturing, which
 * collects the program's output and turns its end into a RunResult. While the dialog is open the
 * caller's callback is asked at intervals whether to go on, and a refusal ends the dialog.
 */
#include "shell/file_dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "modelio/import.h"

// POSIX leaves this declaration to the program. The dialog is given the whole environment, through
// which it finds the display.
extern char** environ;

namespace orlesk::shell {

// Turns "*.3ds" into "*.3[dD][sS]". Characters with no other case, such as digits, dots and stars,
// pass through unchanged.
std::string anyLetterCase(const std::string& globs) {
  std::string out;
  for (const char c : globs) {
    const char lower = char(std::tolower(static_cast<unsigned char>(c)));
    const char upper = char(std::toupper(static_cast<unsigned char>(c)));
    if (lower != upper)
      out += std::string("[") + lower + upper + "]";
    else
      out += c;
  }
  return out;
}

const FileDialog kModelFileDialog = {
    "Open a model",
    // Extensions in any letter case: MODEL.3DS is offered too.
    {{"Models (3DS, ASC, OBJ, STL, PLY, glTF, ...)", anyLetterCase(modelFilePatterns())},
     {"All files", "*"}},
};

const FileDialog kRawFileDialog = {
    "Open a 512 \u00d7 512 RAW texture",
    {{"RAW textures (*.raw)", anyLetterCase("*.raw")}, {"All files", "*"}},
};

namespace {

// NotFound alone makes the callers try the second program. Abandoned means the waiting callback
// gave up, as opposed to the user cancelling.
enum class RunResult { Answered, Cancelled, Failed, NotFound, Abandoned };

// The longest wait between two calls of the callback while the pipe is quiet.
constexpr int kWaitStepMs = 50;

// Runs argv[0] found on PATH with its output on a pipe; stderr goes nowhere
// (the dialog programs print toolkit chatter there).
RunResult runCapturing(const std::vector<std::string>& args, std::string& output,
                       std::string& problem, const DialogWait& waiting, int* exitCode = nullptr) {
  // The pointers lead into args, which must stay unchanged until the spawn; the null at the end
  // marks the end of the list for it.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps both pipe ends out of the dialog program; the copy that adddup2 makes as
  // its standard output does not carry the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    problem = std::string("cannot make a pipe: ") + std::strerror(errno);
    return RunResult::Failed;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the write end has to go, or read would never report the end of the output after
  // the dialog exits.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    // posix_spawnp returns the error number itself and does not report through errno.
    if (spawned == ENOENT) return RunResult::NotFound;
    problem = args[0] + ": " + std::strerror(spawned);
    return RunResult::Failed;
  }

  // The caller keeps its window alive and hears of signals meanwhile; when it
  // gives up, the dialog goes with it.
  char buffer[4096];
  bool abandoned = false;
  for (;;) {
    pollfd ready{fds[0], POLLIN, 0};
    // Without a callback there is nobody to ask, so -1 waits without limit.
    const int r = poll(&ready, 1, waiting ? kWaitStepMs : -1);
    if (r == 0 || (r < 0 && errno == EINTR)) {
      if (waiting && !waiting()) {
        abandoned = true;
        kill(pid, SIGTERM);
        break;
      }
      continue;
    }
    if (r < 0) break;
    // A hang-up also wakes poll; read then returns 0, which ends the loop.
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, std::size_t(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  // Collects the child in the abandoned case too, so that no zombie is left behind.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return RunResult::Failed;
  }
  // Tested before the status, since a dialog ended by our SIGTERM would otherwise count as a
  // failure.
  if (abandoned) return RunResult::Abandoned;
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Both programs end with 1 on cancel; anything else is a failure.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return RunResult::Answered;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1) return RunResult::Cancelled;
  problem = WIFEXITED(status)
                ? args[0] + " failed with exit status " + std::to_string(WEXITSTATUS(status))
                : args[0] + " was ended by signal " + std::to_string(WTERMSIG(status));
  return RunResult::Failed;
}

std::vector<std::string> zenityCommand(const FileDialog& dialog, const std::string& startPath) {
  std::vector<std::string> args{"zenity", "--file-selection", "--title=" + dialog.title};
  for (const FileFilter& f : dialog.filters)
    args.push_back("--file-filter=" + f.label + " | " + f.pattern);
  if (!startPath.empty()) args.push_back("--filename=" + startPath);
  return args;
}

std::vector<std::string> kdialogCommand(const FileDialog& dialog, const std::string& startPath) {
  std::string filterText;
  for (const FileFilter& f : dialog.filters) {
    // kdialog wants one filter a line with the pattern first, the reverse of zenity's order.
    if (!filterText.empty()) filterText += '\n';
    filterText += f.pattern + "|" + f.label;
  }
  return {
      "kdialog", "--title", dialog.title, "--getopenfilename", startPath.empty() ? "." : startPath,
      filterText};
}

// A missing file or a folder counts as no choice; anything else that exists
// is handed on, so that a FIFO or a device is refused with its reason.
bool isChoice(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

Result runOpenFileDialog(const FileDialog& dialog, const std::string& startPath,
                         std::optional<std::string>& chosen, const DialogWait& waiting) {
  // Stays empty after a cancel, a caller that gave up or an unusable path; these return success,
  // so callers must test chosen as well as the result.
  chosen.reset();
  std::string output, problem;
  RunResult result = runCapturing(zenityCommand(dialog, startPath), output, problem, waiting);
  if (result == RunResult::NotFound) {
    output.clear();
    result = runCapturing(kdialogCommand(dialog, startPath), output, problem, waiting);
  }
  if (result == RunResult::NotFound)
    return failure("no file dialog program: install zenity or kdialog");
  if (result == RunResult::Failed)
    return failure(problem.empty() ? "the file dialog failed" : problem);
  if (result != RunResult::Answered) return {};
  // The program ends the path with a newline, and with that still on, isChoice would look for a
  // different name.
  if (!output.empty() && output.back() == '\n') output.pop_back();
  if (!output.empty() && output.back() == '\r') output.pop_back();
  if (!output.empty() && isChoice(output)) chosen = std::move(output);
  return {};
}

// Returns whether the box was shown and not how it was closed. With --no-markup, zenity shows
// characters such as < and & in the text as they are.
bool runErrorBox(const std::string& title, const std::string& text, const DialogWait& waiting) {
  std::string output, problem;
  int code = 0;
  RunResult result =
      runCapturing({"zenity", "--error", "--no-markup", "--title=" + title, "--text=" + text},
                   output, problem, waiting, &code);
  if (result == RunResult::NotFound)
    result = runCapturing({"kdialog", "--title", title, "--error", text}, output, problem, waiting,
                          &code);
  // Closed by the user (0 or 1) or given up by the caller; anything else
  // means the box never showed.
  return result == RunResult::Answered || result == RunResult::Abandoned ||
         result == RunResult::Cancelled;
}

}  // namespace orlesk::shell
