// Random argument vectors through the option parser: each is taken or
// refused with an exit code, and never ends the process or aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // NUL bytes part the arguments, as they do in the process's own vector.
  std::vector<std::string> args{"orlesk"};
  std::string current;
  for (std::size_t i = 0; i < size && args.size() < 24; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += char(data[i]);
    }
  }
  if (!current.empty()) args.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  orlesk::shell::Options options;
  const auto code = orlesk::shell::parseOptions(int(args.size()), argv.data(), options);
  if (code && *code != 0 && *code != 2) std::abort();
  return 0;
}
