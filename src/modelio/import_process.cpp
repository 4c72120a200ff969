// Starts the helper that imports a file and takes back its bytes. The helper
// bounds its own memory and CPU time before it opens the file; the wall clock
// is bounded here, since a child can also wait without using the CPU.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "modelio/import.h"

extern char** environ;

namespace orlesk {

namespace {

bool isExecutable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::string signalName(int sig) {
  const char* abbrev = sigabbrev_np(sig);
  return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
}

}  // namespace

std::string findImporter() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path dir = self.parent_path();
  for (const auto& candidate : {dir / "orlesk-import", dir / "../libexec/orlesk/orlesk-import"})
    if (isExecutable(candidate.string())) return candidate.lexically_normal().string();
  return {};
}

Result importModel(const std::string& path, const ImportOptions& options, ImportedMesh& out) {
  auto fail = [&](const std::string& why) { return failure("cannot import " + path + ": " + why); };
  // Only regular files, as with the own readers; the helper looks again
  // when it opens the file.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return fail("it is not a regular file");
  if (std::size_t(info.st_size) > kMaxImportFileBytes) return fail("it is larger than 1 GiB");

  const std::string importer = options.importer.empty() ? findImporter() : options.importer;
  if (importer.empty())
    return fail("the helper orlesk-import is neither beside the program nor in ../libexec/orlesk/");

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("no pipe: ") + std::strerror(errno));
  // The helper writes the hand-over to descriptor 3; it gets nothing else
  // of the program's but standard error.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addclosefrom_np(&actions, 4);
  // Default signal handling in the child, whatever the program has set.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> args{importer};
  if (!options.simplify) args.push_back("--no-simplify");
  args.push_back("--");
  args.push_back(path);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, importer.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return fail("cannot start " + importer + ": " + std::strerror(spawned));
  }

  // Read to the end, at most one byte more than the largest hand-over, until
  // the deadline.
  // Reserved whole, so that growing never holds two copies; only the pages
  // written are used.
  std::vector<uint8_t> bytes;
  bytes.reserve(kMaxHandoverBytes);
  bool timedOut = false, tooLong = false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  std::vector<uint8_t> block(65536);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fds[0], block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    if (n == 0) break;
    if (bytes.size() + std::size_t(n) > kMaxHandoverBytes) {
      tooLong = true;
      break;
    }
    bytes.insert(bytes.end(), block.begin(), block.begin() + n);
  }
  ::close(fds[0]);
  // A child that stops early or overruns is not waited for.
  if (timedOut || tooLong) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(std::string("lost the importer: ") + std::strerror(errno));
  }
  const std::string limit = std::to_string(options.timeoutSeconds) + " s";
  if (timedOut) return fail("the importer took longer than " + limit);
  if (tooLong) return fail("the importer sent more than the largest mesh");
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    // The CPU limit first warns (SIGXCPU), then kills.
    if (sig == SIGXCPU) return fail("the importer took longer than " + limit);
    return fail("the importer crashed (" + signalName(sig) + ")");
  }
  const HandoverResult handed = checkHandover(bytes);
  if (handed.refused) return fail(handed.error);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fail("the importer failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
  if (!handed.ok) return fail(handed.error);
  out.handover = std::move(bytes);
  out.vertexCount = handed.vertexCount;
  out.faceCount = handed.faceCount;
  out.facesBefore = handed.facesBefore;
  return {true, {}};
}

}  // namespace orlesk
