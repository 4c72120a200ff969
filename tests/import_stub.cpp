// A stand-in for orlesk-import in the tests: it behaves as the name of the
// file it is given says, so the parent's side can be shown every failure.
// It is built for the tests only and never found beside the program.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modelio/import.h"

// As in the helper: a crash ends the stand-in by its signal, sanitizers or not.
extern "C" const char* __asan_default_options() { return "handle_segv=0"; }

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string name = argv[argc - 1];
  name = name.substr(name.rfind('/') + 1);
  std::vector<float> positions{0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::vector<uint32_t> indices{0, 1, 2};
  std::vector<uint8_t> bytes;
  if (name == "sleep") {
    ::sleep(60);
  } else if (name == "crash") {
    ::raise(SIGSEGV);
  } else if (name == "exit3") {
    return 3;
  } else if (name == "index") {
    indices[2] = 3;
  } else if (name == "nan") {
    positions[4] = std::nanf("");
  } else if (name == "flood") {
    bytes.assign(orlesk::kMaxHandoverBytes + 1, 0);
  } else if (name == "args") {
    // Tells, as a refusal, what it was started with: its arguments, the
    // descriptors it holds and where standard input leads.
    std::string said;
    for (int i = 1; i < argc; ++i) said += std::string(i > 1 ? " " : "") + argv[i];
    DIR* fds = ::opendir("/proc/self/fd");
    std::vector<int> open;
    while (dirent* e = fds ? ::readdir(fds) : nullptr)
      if (e->d_name[0] != '.' && std::atoi(e->d_name) != ::dirfd(fds))
        open.push_back(std::atoi(e->d_name));
    if (fds) ::closedir(fds);
    std::sort(open.begin(), open.end());
    said += " fds";
    for (int fd : open) {
      said += ' ';
      said += std::to_string(fd);
    }
    char in[64] = {};
    (void)::readlink("/proc/self/fd/0", in, sizeof in - 1);
    said += " stdin ";
    said += in;
    bytes = orlesk::encodeHandoverRefusal(said);
  }
  if (bytes.empty()) bytes = orlesk::encodeHandoverMesh(positions, indices, 0);
  if (name == "short") bytes.resize(bytes.size() - 1);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(3, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return 1;
    done += std::size_t(n);
  }
  return 0;
}
