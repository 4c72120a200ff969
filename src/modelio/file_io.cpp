#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "modelio/modelio.h"

namespace orlesk {

namespace {

std::string describe(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

// Retries writes cut short by signals or partial writes.
bool writeAll(int fd, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

}  // namespace

ReadResult readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {false, describe("cannot open", path, errno)};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return {false, describe("cannot query the size of", path, error)};
  }
  // The size is only a first guess: the loop reads until end of file, so
  // files that grow or report no size (pipes) still arrive whole.
  std::vector<uint8_t> image(info.st_size > 0 ? std::size_t(info.st_size) : 0);
  std::size_t used = 0;
  for (;;) {
    if (used == image.size()) image.resize(image.size() < 65536 ? 65536 : image.size() * 2);
    const ssize_t n = ::read(fd, image.data() + used, image.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return {false, describe("cannot read", path, error)};
    }
    if (n == 0) break;
    used += std::size_t(n);
  }
  ::close(fd);
  image.resize(used);
  image.shrink_to_fit();
  out.swap(image);
  return {true, {}};
}

bool writeWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  // The temporary sits in the target's directory so that the rename stays on
  // one file system and replaces the target in one step.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes.data(), bytes.size());
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

uint8_t modelFileKindOf(std::span<const uint8_t> image) {
  return image.size() >= 2 && image[0] == 0x4D && image[1] == 0x4D ? 0 : 1;
}

}  // namespace orlesk
