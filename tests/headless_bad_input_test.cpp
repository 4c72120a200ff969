// Hostile input and failing outputs, tried on the real program from outside:
// each run must end with the right exit code and message, in little time and
// memory, and must leave every file it did not write as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sanitizer_build.h"

namespace {

namespace fs = std::filesystem;
using orlesk::test::kAddressSanitizer;

// Far above what a run needs (about 40 MB), far below what reading a device
// or a sparse file whole would take.
constexpr rlim_t kAddressSpace = rlim_t(512) << 20;
constexpr long kMaxResidentKb = 256 * 1024;
constexpr double kMaxSeconds = 10;

struct Outcome {
  int code = -1;   // exit code, or -1 when killed
  int signal = 0;  // the signal that ended it
  long maxKb = 0;  // peak resident size
  double seconds = 0;
  std::string err;  // standard error
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

struct Env {
  const char* name;
  const char* value;  // nullptr: unset
};

// Runs the program in `cwd` with a bounded address space and a time limit;
// after `signalAfter` seconds (when set) it is sent `signalNumber`; a
// non-zero `user` runs it as that user (and group); `signalWhen`, when
// given, is asked every millisecond whether to send the signal now.
Outcome runProgram(const fs::path& cwd, const std::vector<std::string>& args,
                   const std::vector<Env>& env = {}, double signalAfter = 0,
                   int signalNumber = SIGTERM, uid_t user = 0,
                   const std::function<bool()>& signalWhen = {},
                   const std::string& program = ORLESK_BINARY) {
  // Standard error goes outside `cwd`, which may be full or read-only.
  const fs::path errPath =
      fs::temp_directory_path() / ("orlesk-bad-stderr-" + std::to_string(::getpid()));
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(120);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) ::_exit(121);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (user != 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(123);
    if (!kAddressSanitizer) {
      const rlimit limit{kAddressSpace, kAddressSpace};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    for (const Env& e : env) e.value ? ::setenv(e.name, e.value, 1) : ::unsetenv(e.name);
    std::vector<char*> argv;
    std::string binary = program;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(122);
  }
  Outcome o;
  bool signalled = false;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == pid) break;
    if (!signalled &&
        ((signalAfter > 0 && o.seconds >= signalAfter) || (signalWhen && signalWhen()))) {
      ::kill(pid, signalNumber);
      signalled = true;
    }
    if (o.seconds > 3 * kMaxSeconds) ::kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(signalWhen ? 1 : 10));
  }
  if (WIFEXITED(status)) o.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  o.maxKb = usage.ru_maxrss;
  o.err = readFile(errPath);
  fs::remove(errPath);
  return o;
}

void put16(std::string& b, uint32_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char(v >> 8 & 0xFF));
}
void put32(std::string& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
std::string chunk(uint16_t id, const std::string& body) {
  std::string b;
  put16(b, id);
  put32(b, uint32_t(6 + body.size()));
  return b + body;
}

// One named mesh object in a main and an editor chunk.
std::string model3ds(const std::vector<float>& xyz, const std::vector<uint16_t>& abc) {
  std::string vertices, faces;
  put16(vertices, uint32_t(xyz.size() / 3));
  for (float c : xyz) {
    uint32_t bits;
    std::memcpy(&bits, &c, 4);
    put32(vertices, bits);
  }
  put16(faces, uint32_t(abc.size() / 3));
  for (std::size_t i = 0; i < abc.size(); i += 3) {
    put16(faces, abc[i]), put16(faces, abc[i + 1]), put16(faces, abc[i + 2]), put16(faces, 0);
  }
  const std::string mesh = chunk(0x4100, chunk(0x4110, vertices) + chunk(0x4120, faces));
  return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, std::string("Obj", 4) + mesh)));
}

std::string cube3ds() {
  return model3ds(
      {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1},
      {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
       3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5});
}

// Every name in a directory with the content of its regular files.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "script") continue;
    all[name] = e.is_regular_file() && !e.is_symlink() ? readFile(e.path()) : "<not a file>";
  }
  return all;
}

class BadInput : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("orlesk-bad-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    writeFile(dir / "cube.3ds", cube3ds());
  }
  void TearDown() override {
    for (const fs::path& m : mounts_) ::umount2(m.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::permissions(dir / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(dir, ignored);
  }

  // The script goes to "script"; `args` are split at spaces.
  Outcome run(const std::string& args, const std::string& script = "", const fs::path& cwd = {}) {
    writeFile(dir / "script", script);
    std::vector<std::string> list;
    std::istringstream in(args);
    for (std::string a; in >> a;) list.push_back(a == "''" ? "" : a);
    return runProgram(cwd.empty() ? dir : cwd, list);
  }

  // A small tmpfs, as only root may mount; false when it cannot be had.
  bool mountTmpfs(const fs::path& at, const char* options) {
    fs::create_directories(at);
    if (::geteuid() != 0 || ::mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0) return false;
    mounts_.push_back(at);
    return true;
  }

  void expectSmall(const Outcome& o, const std::string& what) {
    EXPECT_LT(o.seconds, kMaxSeconds) << what;
    EXPECT_LT(o.maxKb, kMaxResidentKb) << what;
  }

 private:
  std::vector<fs::path> mounts_;
};

struct Case {
  const char* what;
  const char* args;
  std::string script;
  int code;
  std::vector<const char*> messages;
};

// `unit` over and over, to `bytes` bytes at most.
std::string repeated(const std::string& unit, std::size_t bytes) {
  std::string out;
  out.reserve(bytes);
  while (out.size() + unit.size() <= bytes) out += unit;
  return out;
}

TEST_F(BadInput, RefusedWithTheRightCodeAndMessageInLittleTimeAndMemory) {
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  // Finite, but the fit overflows: the centre's sum, or one over the extent.
  writeFile(dir / "far.3ds", model3ds({3.0e38f, 0, 0, 3.3e38f, 1, 0, 3.1e38f, 0, 1}, {0, 1, 2}));
  writeFile(dir / "tiny.3ds", model3ds({0, 0, 0, 1.4e-45f, 0, 0, 0, 1.4e-45f, 0}, {0, 1, 2}));
  fs::create_directory(dir / "folder");
  // Sparse: nothing of them is stored, and nothing must be read.
  writeFile(dir / "huge.3ds", "");
  fs::resize_file(dir / "huge.3ds", std::uintmax_t(2) << 30);
  writeFile(dir / "huge.script", "");
  fs::resize_file(dir / "huge.script", std::uintmax_t(65) << 20);
  writeFile(dir / "huge.raw", "");
  fs::resize_file(dir / "huge.raw", std::uintmax_t(2) << 30);
  writeFile(dir / "many.asc",
            "Tri-mesh, Vertices: 70000 Faces: 1\nVertex list:\nVertex 0: X: 1 Y: 2 Z: 3\n");
  writeFile(dir / "nan.3ds", model3ds({0, 0, 0, 1, std::nanf(""), 0, 0, 1, 0}, {0, 1, 2}));
  writeFile(dir / "inf.3ds",
            model3ds({0, 0, 0, 1, 0, std::numeric_limits<float>::infinity(), 0, 1, 0}, {0, 1, 2}));
  writeFile(dir / "empty.asc", "Tri-mesh, Vertices: 0 Faces: 0\n");
  writeFile(dir / "points.3ds", model3ds({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}));
  writeFile(dir / "camera.3ds",
            chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, std::string("Cam", 4) +
                                                          chunk(0x4700, std::string(32, '\0'))))));
  using namespace std::string_literals;
  const char* model = "Not an 3d object file or read error.";
  const char* raw = "Not an RAW 512X512 file or read error.";
  const char* seedRange = "is not a whole number from 0 to 18446744073709551615";
  const char* framesRange = "is not a whole number from 1 to 1000000";
  const Case cases[] = {
      {"FIFO model", "--headless --script script pipe", "", 1, {model, "pipe is a FIFO"}},
      {"directory model", "--headless --script script folder", "", 1, {model, "is a directory"}},
      {"device model",
       "--headless --script script /dev/zero",
       "",
       1,
       {model, "/dev/zero is a device"}},
      {"sparse model",
       "--headless --script script huge.3ds",
       "",
       1,
       {model, "huge.3ds is 2147483648 bytes, larger than 67108864"}},
      {"ASC count",
       "--headless --script script many.asc",
       "",
       1,
       {model, "many.asc", "'70000' is above 65535"}},
      {"NaN 3DS", "--headless --script script nan.3ds", "", 1, {model, "not a finite number"}},
      {"infinite 3DS", "--headless --script script inf.3ds", "", 1, {model, "not a finite"}},
      {"ASC without faces", "--headless --script script empty.asc", "", 1, {model, "no face"}},
      {"3DS without faces", "--headless --script script points.3ds", "", 1, {model, "no face"}},
      {"3DS camera only", "--headless --script script camera.3ds", "", 1, {model, "no face"}},
      {"device RAW",
       "--headless --script script cube.3ds",
       "dialog /dev/zero\nkey X\nstate s\n",
       0,
       {raw, "/dev/zero is a device"}},
      {"FIFO RAW",
       "--headless --script script cube.3ds",
       "dialog pipe\nkey X\nstate s\n",
       0,
       {raw, "pipe is a FIFO"}},
      {"directory RAW",
       "--headless --script script cube.3ds",
       "dialog folder\nkey X\nstate s\n",
       0,
       {raw, "folder is a directory"}},
      // Only the first 786432 bytes of a long RAW file are read.
      {"sparse RAW",
       "--headless --script script cube.3ds",
       "dialog huge.raw\nkey X\nstate s\n",
       0,
       {}},
      {"directory script",
       "--headless --script folder cube.3ds",
       "",
       2,
       {"script 'folder'", "is a directory"}},
      {"FIFO script", "--headless --script pipe cube.3ds", "", 2, {"script 'pipe'", "is a FIFO"}},
      {"device script", "--headless --script /dev/zero cube.3ds", "", 2, {"is a device"}},
      {"missing script",
       "--headless --script absent cube.3ds",
       "",
       2,
       {"script 'absent'", "No such file or directory"}},
      {"oversized script",
       "--headless --script huge.script cube.3ds",
       "",
       2,
       {"huge.script is 68157440 bytes, larger than 67108864"}},
      {"NUL in a script line",
       "--headless --script script cube.3ds",
       "frames 1\nstate nul\0tail.txt\n"s,
       2,
       {"line 2: holds a NUL byte"}},
      {"--frames 0", "--bench --frames 0 --modes 1 cube.3ds", "", 2, {"'0'", framesRange}},
      {"huge --frames",
       "--bench --frames 2305843009213693952 cube.3ds",
       "",
       2,
       {"'2305843009213693952'", framesRange}},
      {"--frames past the range", "--bench --frames 1000001 cube.3ds", "", 2, {framesRange}},
      {"--frames with --headless",
       "--headless --frames 5 --script script cube.3ds",
       "",
       2,
       {"--frames '5'", "--headless"}},
      {"--frames with --sheet",
       "--sheet sheet.png --frames 5 cube.3ds",
       "",
       2,
       {"--frames '5'", "--bench"}},
      {"--sheet with --bench", "--sheet sheet.png --bench cube.3ds", "", 2, {"choose one"}},
      {"--modes without --bench",
       "--headless --modes 1 --script script cube.3ds",
       "",
       2,
       {"--modes is refused"}},
      {"empty --seed", "--headless --seed '' --script script cube.3ds", "", 2, {"''", seedRange}},
      {"huge --seed",
       "--headless --seed 1180591620717411303424 --script script cube.3ds",
       "",
       2,
       {"'1180591620717411303424'", seedRange}},
      {"negative --seed",
       "--headless --seed=-3 --script script cube.3ds",
       "",
       2,
       {"'-3'", seedRange}},
      {"huge --screen",
       "--headless --screen 99999999999999x480 --script script cube.3ds",
       "",
       2,
       {"99999999999999x480 is refused: the largest side is 16384"}},
      {"--script without --headless", "--script script cube.3ds", "", 2, {"--script is refused"}},
      {"--fps with --headless",
       "--headless --fps 30 --script script cube.3ds",
       "",
       2,
       {"--fps is refused"}},
      {"--fps not a number", "--fps 3x cube.3ds", "", 2, {"--fps: '3x'"}},
      {"--fps past the range", "--fps 1001 cube.3ds", "", 2, {"--fps: '1001'"}},
      {"--zoom of 0", "--headless --zoom 0 --script script cube.3ds", "", 2, {"--zoom takes fit"}},
      {"--zoom not a number",
       "--headless --zoom wide --script script cube.3ds",
       "",
       2,
       {"not 'wide'"}},
      {"--zoom fit", "--headless --zoom fit --script script cube.3ds", "state s\n", 0, {}},
      {"--zoom Z", "--headless --zoom 2.5e2 --script script cube.3ds", "state s\n", 0, {}},
      // Forms that were taken stay taken.
      {"largest --seed",
       "--headless --seed 18446744073709551615 --script script cube.3ds",
       "",
       0,
       {}},
      // Numbers are decimal: no hex, and a leading zero is no octal.
      {"hex --frames", "--bench --frames 0x2 --modes 1 cube.3ds", "", 2, {"'0x2'", framesRange}},
      {"--threads 010", "--headless --threads 010 --script script cube.3ds", "state s\n", 0, {}},
      {"--threads 08", "--headless --threads 08 --script script cube.3ds", "state s\n", 0, {}},
      {"empty --sheet", "--sheet '' cube.3ds", "", 2, {"--sheet takes the name of the PNG"}},
      {"a line of a vertical tab",
       "--headless --script script cube.3ds",
       "frames 1\n\v\nstate s\n",
       0,
       {}},
      {"a line of a form feed",
       "--headless --script script cube.3ds",
       "frames 1\n\f \nstate s\n",
       0,
       {}},
      {"CR-only line ends",
       "--headless --script script cube.3ds",
       "frames 1\rkey Space\rstate s\r",
       0,
       {}},
      {"byte-order mark",
       "--headless --script script cube.3ds",
       "\xEF\xBB\xBF"
       "frames 1\nstate s\n",
       0,
       {}},
      {"frames past the bound",
       "--headless --script script cube.3ds",
       "frames 1000000001\n",
       2,
       {"line 1: 'frames' takes a whole number from 0 to 1000000000, not '1000000001'"}},
      {"coordinates too far apart",
       "--headless --script script far.3ds",
       "state s\n",
       1,
       {"too far apart or too close together"}},
      {"coordinates too close together",
       "--headless --script script tiny.3ds",
       "state s\n",
       1,
       {"too far apart or too close together"}},
      {"a kernel file as the model",
       "--headless --script script /proc/kmsg",
       "",
       1,
       {"/proc/kmsg is a file of the kernel that reports no size"}},
      {"a kernel file as the script",
       "--headless --script /proc/kmsg cube.3ds",
       "",
       2,
       {"/proc/kmsg is a file of the kernel"}},
      {"a kernel file as the RAW",
       "--headless --script script cube.3ds",
       "dialog /proc/kmsg\nkey X\nstate s\n",
       0,
       {"/proc/kmsg is a file of the kernel"}},
      // A script costs about its own size, however its lines are made.
      {"24 MiB of frames 0",
       "--headless --script script cube.3ds",
       repeated("frames 0\n", 24 << 20),
       0,
       {}},
      {"a line of 30 million words",
       "--headless --script script cube.3ds",
       "close" + repeated(" a", 60 << 20) + "\n",
       2,
       {"line 1: 'close' takes 0 argument(s)"}},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "s");
    const Outcome o = run(c.args, c.script);
    EXPECT_EQ(o.code, c.code) << c.what << "\n" << o.err;
    for (const char* m : c.messages)
      EXPECT_NE(o.err.find(m), std::string::npos) << c.what << ": " << o.err;
    expectSmall(o, c.what);
    if (c.code == 0 && c.script.find("state s") != std::string::npos) {
      EXPECT_TRUE(fs::exists(dir / "s")) << c.what << ": the run went on";
    }
  }
  EXPECT_FALSE(fs::exists(dir / "nul"));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

// Targets that are no regular file are refused and left as they are; a
// link gets its file written and stays a link; no temporary file remains.
TEST_F(BadInput, OutputsNeverReplaceWhatIsNotAFile) {
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  fs::create_directory(dir / "folder");
  writeFile(dir / "folder" / "inside", "kept");
  writeFile(dir / "real", "old");
  fs::create_symlink("real", dir / "link");
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"state folder", "cannot write folder: Is a directory"},
      {"dump faces folder", "cannot write folder: Is a directory"},
      {"screenshot folder", "cannot write folder: Is a directory"},
      {"state pipe", "pipe is a FIFO, not a regular file"},
      {"screenshot pipe", "pipe is a FIFO, not a regular file"},
      {"dump framebuffer /dev/null", "/dev/null is a device, not a regular file"},
      {"screenshot /dev/null", "/dev/null is a device, not a regular file"},
      {"state missing/state.txt", "cannot write missing/state.txt: No such file or directory"},
  };
  const auto before = snapshot(dir);
  for (const auto& c : cases) {
    const Outcome o = run("--headless --screen 640x480 --script script cube.3ds",
                          std::string(c.line) + "\nstate never\n");
    EXPECT_EQ(o.code, 1) << c.line << "\n" << o.err;
    EXPECT_NE(o.err.find("script line 1: "), std::string::npos) << c.line << ": " << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.line << ": " << o.err;
    EXPECT_EQ(snapshot(dir), before) << c.line;
  }
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(readFile(dir / "folder" / "inside"), "kept");

  ASSERT_EQ(run("--headless --screen 640x480 --script script cube.3ds", "state link\n").code, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(readFile(dir / "real").rfind("RenderMode 1\n", 0), 0u);

  // F8 with object.asc taken by a directory: object.3ds is still written,
  // the remaining lines run, and the run ends with 1.
  fs::create_directory(dir / "object.asc");
  const Outcome o = run("--headless --screen 640x480 --script script cube.3ds",
                        "key F8\nkey Space\nstate after\n");
  EXPECT_EQ(o.code, 1) << o.err;
  EXPECT_NE(o.err.find("cannot write object.asc: Is a directory"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("object.3ds"), std::string::npos) << o.err;
  EXPECT_EQ(readFile(dir / "object.3ds").size(), 41u + 12u * 8u + 8u * 12u);
  EXPECT_EQ(readFile(dir / "after").rfind("RenderMode 2\n", 0), 0u);
  EXPECT_TRUE(fs::is_directory(dir / "object.asc"));
}

// Every output onto a full and onto a read-only file system: the old files
// survive byte for byte and no temporary file is left behind.
TEST_F(BadInput, FailedOutputsLeaveTheOldFilesAlone) {
  const fs::path full = dir / "full", readOnly = dir / "ro", locked = dir / "locked";
  struct Place {
    fs::path at;
    const char* reason;
  };
  std::vector<Place> places;
  const std::vector<std::string> names = {"shot.png", "fb.bin", "state.txt", "object.asc",
                                          "object.3ds"};
  auto fillOldFiles = [&](const fs::path& at) {
    for (const std::string& n : names) writeFile(at / n, "old " + n + std::string(100, '#'));
  };
  if (mountTmpfs(full, "size=64k")) {
    fillOldFiles(full);
    // Fill what is left to the last byte.
    const int fd = ::open((full / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
    places.push_back({full, "No space left on device"});
  }
  if (mountTmpfs(readOnly, "size=64k")) {
    fillOldFiles(readOnly);
    ASSERT_EQ(::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    places.push_back({readOnly, "Read-only file system"});
  }
  if (::geteuid() != 0) {
    // Permissions stop only others than root.
    fs::create_directory(locked);
    fillOldFiles(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    places.push_back({locked, "Permission denied"});
  }
  if (places.empty()) GTEST_SKIP() << "no small file system can be mounted here";

  for (const Place& p : places) {
    const auto before = snapshot(p.at);
    const std::string where = p.at.filename().string() + "/";
    for (const std::string& line :
         {"screenshot " + where + "shot.png", "dump framebuffer " + where + "fb.bin",
          "dump faces " + where + "fb.bin", "state " + where + "state.txt"}) {
      const Outcome o = run("--headless --screen 640x480 --script script cube.3ds", line + "\n");
      EXPECT_EQ(o.code, 1) << line << "\n" << o.err;
      const std::string target = line.substr(line.rfind(' ') + 1);
      EXPECT_NE(o.err.find("cannot write " + target + ": " + p.reason), std::string::npos)
          << line << ": " << o.err;
      EXPECT_EQ(snapshot(p.at), before) << line;
    }
    // F8 in that directory: both exports fail and say so, the run goes on.
    writeFile(dir / "script", "key F8\nkey Space\nstate " + (dir / "after").string() + "\n");
    fs::remove(dir / "after");
    const Outcome f8 = runProgram(p.at, {"--headless", "--screen", "640x480", "--script",
                                         (dir / "script").string(), (dir / "cube.3ds").string()});
    EXPECT_EQ(f8.code, 1) << f8.err;
    for (const char* n : {"object.asc", "object.3ds"})
      EXPECT_NE(f8.err.find(std::string("cannot write ") + n + ": " + p.reason), std::string::npos)
          << f8.err;
    EXPECT_EQ(readFile(dir / "after").rfind("RenderMode 2\n", 0), 0u) << "the run went on";
    EXPECT_EQ(snapshot(p.at), before) << p.at;
  }
}

// A file the user may not write is not replaced through the folder, and a
// folder that cannot be written is named.
TEST_F(BadInput, ReadOnlyTargetsAndFoldersAreRefused) {
  // Root may write anything: the run is then another user's.
  const uid_t user = ::geteuid() == 0 ? 65534 : 0;
  const fs::path work = dir / "work";
  fs::create_directories(work / "shut");
  writeFile(work / "kept.txt", "kept");
  writeFile(work / "shut" / "open.txt", "open");
  fs::permissions(work / "kept.txt", fs::perms(0444));
  fs::permissions(work / "shut" / "open.txt", fs::perms(0666));
  fs::permissions(work / "shut", fs::perms(0555));
  fs::permissions(work, fs::perms(0777));
  fs::permissions(dir / "cube.3ds", fs::perms(0644));
  // The build folder may lie in a folder only its owner may enter.
  const fs::path program = dir / "orlesk";
  fs::copy_file(ORLESK_BINARY, program);
  fs::permissions(program, fs::perms(0755));
  fs::permissions(dir, fs::perms(0755));
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"state kept.txt", "cannot write kept.txt: kept.txt is read-only"},
      {"screenshot kept.txt", "cannot write kept.txt: kept.txt is read-only"},
      {"dump faces kept.txt", "cannot write kept.txt: kept.txt is read-only"},
      {"state shut/open.txt",
       "cannot write shut/open.txt: Permission denied to make a file in the folder shut"},
  };
  for (const auto& c : cases) {
    writeFile(dir / "script", std::string(c.line) + "\n");
    fs::permissions(dir / "script", fs::perms(0644));
    const Outcome o = runProgram(work,
                                 {"--headless", "--screen", "640x480", "--script",
                                  (dir / "script").string(), (dir / "cube.3ds").string()},
                                 {}, 0, SIGTERM, user, {}, program.string());
    EXPECT_EQ(o.code, 1) << c.line << "\n" << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.line << ": " << o.err;
    EXPECT_EQ(readFile(work / "kept.txt"), "kept");
    EXPECT_EQ(readFile(work / "shut" / "open.txt"), "open");
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(work)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), 2u) << "a temporary file stayed";
  fs::permissions(work / "shut", fs::perms(0755));
}

// A run killed while writing leaves no temporary file behind the next run
// in that folder, and the old target stays whole; SIGTERM and SIGINT wait
// until the temporary file is gone.
TEST_F(BadInput, NothingLeftBehindByAKillDuringAWrite) {
  const std::string old = "old target";
  auto temporaries = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
      n += e.path().filename().string().rfind(".orlesk-", 0) == 0;
    return n;
  };
  // 4096 x 4096: a frame buffer of 64 MiB, a screenshot of some megabytes.
  // Two threads: on many cores the helpers' stacks and a second malloc arena
  // take the run past the bounded address space now and then.
  std::string script;
  for (int i = 0; i < 20; ++i) script += "dump framebuffer big.bin\nscreenshot big.png\n";
  writeFile(dir / "script", script);
  int leftByKill = 0;
  for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      writeFile(dir / "big.bin", old);
      writeFile(dir / "big.png", old);
      // The signal comes while a temporary file exists, at once or a few
      // milliseconds into the write. On a loaded machine the watcher may not
      // look often enough before the script ends; such a run shows nothing
      // and is run again.
      Outcome o;
      for (int run = 0; run < 5; ++run) {
        int seen = 0;
        o = runProgram(dir,
                       {"--headless", "--screen", "4096x4096", "--threads", "2", "--script",
                        "script", "cube.3ds"},
                       {}, 0, signal, 0, [&] { return temporaries() > 0 && seen++ >= attempt; });
        if (o.signal != 0 || o.code != 0) break;
      }
      EXPECT_EQ(o.signal, signal) << o.err;
      if (signal == SIGKILL) {
        leftByKill += temporaries();
        writeFile(dir / "script2", "state s\n");
        ASSERT_EQ(runProgram(dir, {"--headless", "--script", "script2", "cube.3ds"}).code, 0);
      }
      EXPECT_EQ(temporaries(), 0) << "after signal " << signal;
      for (const char* name : {"big.bin", "big.png"}) {
        const std::string now = readFile(dir / name);
        const bool whole =
            now == old || (name[4] == 'b' ? now.size() == std::size_t(4096) * 4096 * 4
                                          : now.rfind("\x89PNG", 0) == 0);
        EXPECT_TRUE(whole) << name << " after signal " << signal;
      }
    }
  }
  // Without a kill that came during a write the test would show nothing.
  EXPECT_GT(leftByKill, 0);
}

// A display server that takes the connection and never answers: the window
// start gives up after a few seconds, and SIGTERM ends the wait at once.
TEST_F(BadInput, WindowGivesUpOnADisplayThatNeverAnswers) {
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(server, 0);
  std::string display;
  for (int n = 900; n < 1000 && display.empty(); ++n) {
    // An abstract name: nothing on disk, gone with the socket.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), size) == 0)
      display.assign(1, ':').append(std::to_string(n));
  }
  ASSERT_FALSE(display.empty());
  ASSERT_EQ(::listen(server, 16), 0);  // connections wait in the backlog, unanswered
  const std::vector<Env> env = {
      {"DISPLAY", display.c_str()}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}};

  Outcome o = runProgram(dir, {"cube.3ds"}, env);
  EXPECT_EQ(o.code, 1) << o.err;
  EXPECT_NE(o.err.find("cannot open the window: the display did not answer"), std::string::npos)
      << o.err;
  EXPECT_GT(o.seconds, 3);
  EXPECT_LT(o.seconds, 6.5);  // one wait for measuring and opening together

  o = runProgram(dir, {"--screen", "640x480", "cube.3ds"}, env, 1.0);
  EXPECT_EQ(o.signal, SIGTERM) << o.code << " " << o.err;
  EXPECT_LT(o.seconds, 3);
  ::close(server);
}

}  // namespace
