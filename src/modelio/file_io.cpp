#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "modelio/modelio.h"

namespace orlesk {

namespace {

std::string describe(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

std::string notRegular(const std::string& path, mode_t mode) {
  const char* kind = S_ISDIR(mode)                    ? "a directory"
                     : S_ISFIFO(mode)                 ? "a FIFO"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                      : nullptr;
  if (!kind) return path + " is not a regular file";
  return path + " is " + kind + ", not a regular file";
}

// Retries writes cut short by signals or partial writes.
int writeAll(int fd, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= std::size_t(n);
  }
  return 0;
}

// Reads `fd` to its end, or up to `limit` bytes (one more with Refuse, to
// tell a file of exactly `limit` bytes from a longer one). `expected` is only
// a first guess: files that grow or report no size still arrive whole.
Result readOpened(int fd, const std::string& path, std::size_t expected, std::size_t limit,
                  PastLimit past, std::vector<uint8_t>& out) {
  const std::size_t cap = past == PastLimit::Refuse ? limit + 1 : limit;
  std::vector<uint8_t> image;
  std::size_t used = 0;
  try {
    image.resize(std::min(expected, cap));
    // Past the expected size a small probe tells the end of the file from
    // more data, so a file of the expected size is never copied.
    std::vector<uint8_t> probe;
    while (used < cap) {
      ssize_t n;
      if (used < image.size()) {
        n = ::read(fd, image.data() + used, image.size() - used);
      } else {
        probe.resize(65536);
        n = ::read(fd, probe.data(), std::min(probe.size(), cap - used));
        if (n > 0 && image.size() + std::size_t(n) > image.capacity())
          image.reserve(std::min(cap, std::max<std::size_t>(65536, 2 * image.capacity())));
        if (n > 0) image.insert(image.end(), probe.begin(), probe.begin() + n);
      }
      if (n < 0) {
        if (errno == EINTR) continue;
        return {false, describe("cannot read", path, errno)};
      }
      if (n == 0) break;
      used += std::size_t(n);
    }
  } catch (const std::bad_alloc&) {
    return {false, describe("cannot read", path, ENOMEM)};
  }
  if (used > limit) {
    return {false, path + " is larger than " + std::to_string(limit) + " bytes"};
  }
  image.resize(used);
  image.shrink_to_fit();
  out.swap(image);
  return {true, {}};
}

}  // namespace

Result readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit,
                     PastLimit past) {
  // Looked at before opening, since opening a device can act on it; opened
  // without blocking, since a FIFO put in its place would wait for a writer.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {false, describe("cannot open", path, errno)};
  if (!S_ISREG(info.st_mode)) return {false, notRegular(path, info.st_mode)};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {false, describe("cannot open", path, errno)};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return {false, describe("cannot query the size of", path, error)};
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return {false, notRegular(path, info.st_mode)};
  }
  // A regular file is read plainly: without blocking, a file system of the
  // network could answer "try again" where it means "wait".
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const std::size_t size = std::size_t(std::max<off_t>(info.st_size, 0));
  if (past == PastLimit::Refuse && size > limit) {
    ::close(fd);
    return {false, path + " is " + std::to_string(size) + " bytes, larger than " +
                       std::to_string(limit) + " bytes"};
  }
  Result result = readOpened(fd, path, size, limit, past, out);
  ::close(fd);
  return result;
}

Result readStandardInput(std::vector<uint8_t>& out, std::size_t limit) {
  struct stat info {};
  std::size_t expected = 0;
  if (::fstat(0, &info) == 0 && S_ISREG(info.st_mode))
    expected = std::size_t(std::max<off_t>(info.st_size, 0));
  return readOpened(0, "standard input", expected, limit, PastLimit::Refuse, out);
}

Result writeWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  auto fail = [&](int error) { return Result{false, describe("cannot write", path, error)}; };
  if (path.empty()) return fail(ENOENT);

  // Only a regular file, or no file yet, is replaced. A link is followed, so
  // that the file it names gets the new content and the link stays.
  std::string target = path;
  mode_t mode = 0666;
  bool keepMode = false;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    const bool link = S_ISLNK(info.st_mode);
    if (link && ::stat(path.c_str(), &info) != 0) {
      if (errno == ENOENT)
        return {false, "cannot write " + path + ": it is a symbolic link to nothing"};
      return fail(errno);
    }
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    if (!S_ISREG(info.st_mode))
      return {false, "cannot write " + path + ": " + notRegular(path, info.st_mode)};
    if (link) {
      char* real = ::realpath(path.c_str(), nullptr);
      if (!real) return fail(errno);
      target = real;
      std::free(real);
    }
    mode = info.st_mode & 07777;
    keepMode = true;
  } else if (errno != ENOENT) {
    return fail(errno);
  }

  // The temporary sits in the target's directory so that the rename stays on
  // one file system and replaces the target in one step. Its name is short,
  // so that it fits wherever the target's name fits.
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = directory + ".orlesk-" + std::to_string(::getpid()) + "-" +
                std::to_string(attempt) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail(errno);
  }
  if (fd < 0) return fail(EEXIST);
  if (keepMode) (void)::fchmod(fd, mode);  // a copy that cannot keep the mode is still good

  int error = writeAll(fd, bytes.data(), bytes.size());
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    // Only the file made above is removed; the target was never opened.
    ::unlink(temporary.c_str());
    return fail(error);
  }
  // The new name must outlast a crash as well as the content.
  const int dirFd =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
  return {true, {}};
}

}  // namespace orlesk
