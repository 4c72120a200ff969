// A stand-in for orlesk-import in the tests: it behaves as the name of the
// file it is given says, so the parent's side can be shown every failure.
// It is built for the tests only and never found beside the program.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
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
    // Tells what it was started with: the options as a refusal.
    std::string said;
    for (int i = 1; i < argc; ++i) said += std::string(i > 1 ? " " : "") + argv[i];
    said += ::fcntl(4, F_GETFD) >= 0 ? " fd4-open" : " fd4-closed";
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
