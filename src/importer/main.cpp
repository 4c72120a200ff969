// orlesk-import: reads one model file with the importer library in a process
// of its own, so that a file that crashes the library or exhausts its memory
// or time ends only this process. It writes the hand-over to descriptor 3.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "importer/merge.h"
#include "modelio/import.h"

namespace {

constexpr int kHandoverFd = 3;

// Never above a bound already set from outside.
bool limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit value{};
  if (::getrlimit(resource, &value) != 0) return false;
  if (value.rlim_max != RLIM_INFINITY && value.rlim_max < hard) hard = value.rlim_max;
  value = {std::min(soft, hard), hard};
  return ::setrlimit(resource, &value) == 0;
}

bool writeAll(const std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(kHandoverFd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

int refuse(const std::string& why) { return writeAll(orlesk::encodeHandoverRefusal(why)) ? 0 : 1; }

int run(const std::string& path, bool simplify) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return refuse(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return refuse("it is not a regular file");
  if (std::size_t(info.st_size) > orlesk::kMaxImportFileBytes)
    return refuse("it is larger than 1 GiB");

  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
  if (!scene) {
    std::string why = importer.GetErrorString();
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    return refuse(why.empty() ? "the importer cannot read it" : "the importer says: " + why);
  }
  orlesk::importer::MergedMesh mesh;
  std::string why;
  if (!orlesk::importer::mergeScene(*scene, mesh, why)) return refuse(why);
  importer.FreeScene();
  if (!orlesk::importer::simplifyToFit(mesh, simplify, why)) return refuse(why);
  return writeAll(orlesk::encodeHandoverMesh(mesh.positions, mesh.indices, mesh.facesBefore)) ? 0
                                                                                              : 1;
}

}  // namespace

// In a sanitizer build a crash must still end the helper by its signal, so
// that the program reports it as it does in a release build.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0";
}

int main(int argc, char** argv) {
  if (::fcntl(kHandoverFd, F_GETFD) < 0) {
    std::fprintf(stderr, "orlesk-import is started by orlesk, which reads its answer\n");
    return 2;
  }
  // The bounds come before the file is opened. Under AddressSanitizer the
  // address space holds the shadow memory, so only time and cores are bounded.
  bool bounded = limit(RLIMIT_CPU, orlesk::kImportSeconds, orlesk::kImportSeconds + 1) &&
                 limit(RLIMIT_CORE, 0, 0);
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORLESK_ASAN 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(ORLESK_ASAN)
  bounded = bounded && limit(RLIMIT_AS, rlim_t(4) << 30, rlim_t(4) << 30);
#endif
  if (!bounded) return refuse(std::string("cannot bound the importer: ") + std::strerror(errno));

  bool simplify = true;
  int at = 1;
  if (at < argc && std::strcmp(argv[at], "--no-simplify") == 0) {
    simplify = false;
    ++at;
  }
  if (at < argc && std::strcmp(argv[at], "--") == 0) ++at;
  if (at + 1 != argc) return refuse("the importer was started without one file");
  try {
    return run(argv[at], simplify);
  } catch (const std::bad_alloc&) {
    return refuse("the importer ran out of memory (4 GiB)");
  } catch (const std::exception& e) {
    return refuse(std::string("the importer failed: ") + e.what());
  }
}
