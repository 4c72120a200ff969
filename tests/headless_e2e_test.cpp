// Runs the real program headless, the way scripts and checks drive it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;

// Runs the program headless on short scripts and checks what it leaves: its exit code, its
// messages and the files it wrote. SetUp puts a hand-built 3DS cube into the test's folder. A test
// then passes an argument line and a script to run, and reads the results back from that folder
// with read and stateValue, messages through err.txt. Results have to be read before a later run
// in the same test writes to the same names. The expected sizes and counts follow from the cube's
// 8 vertices and 12 faces.
class Headless : public orlesk::test::ProgramFolder {
 protected:
  void SetUp() override {
    // This override replaces the base SetUp, so the base one has to be called here, before dir is
    // used.
    ProgramFolder::SetUp();
    writeCube3ds(dir / "cube.3ds");
  }

  // Stores the low byte first, as 3DS files need, whatever the byte order of the host.
  static void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  }
  // The low half goes first, so 233 becomes the bytes E9 00 00 00.
  static void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, uint16_t(v));
    put16(b, uint16_t(v >> 16));
  }
  // A cube of 8 vertices and 12 faces in the smallest chunk tree.
  static void writeCube3ds(const fs::path& path) {
    const float v[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const uint16_t f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                               {3, 6, 2}, {3, 7, 6}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
    const uint32_t V = 8, F = 12;
    std::vector<uint8_t> b;
    // A chunk's size counts its own 6-byte header and everything nested in it, so it is worked out
    // before the children are written. Vertices take 8 + 96 = 104 bytes and faces 8 + 96 = 104;
    // the mesh around them takes 6 + 208 = 214, the object 221, the editor chunk 227 and the main
    // chunk 233, which is the file's length. A change to the tree must be carried into each
    // enclosing size.
    put16(b, 0x4D4D), put32(b, 41 + 12 * V + 8 * F);
    put16(b, 0x3D3D), put32(b, 35 + 12 * V + 8 * F);
    // The single zero byte ends an empty object name; it is why this size exceeds the mesh's by 7
    // and not by 6.
    put16(b, 0x4000), put32(b, 29 + 12 * V + 8 * F), b.push_back(0);
    put16(b, 0x4100), put32(b, 22 + 12 * V + 8 * F);
    put16(b, 0x4110), put32(b, 8 + 12 * V), put16(b, V);
    for (auto& p : v)
      for (float c : p) {
        uint32_t bits;
        std::memcpy(&bits, &c, 4);
        put32(b, bits);
      }
    put16(b, 0x4120), put32(b, 8 + 8 * F), put16(b, F);
    // Each face takes four words, three corners and a flags word left at 0, hence the 8 * F in the
    // sizes.
    for (auto& t : f) put16(b, t[0]), put16(b, t[1]), put16(b, t[2]), put16(b, 0);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
};

TEST_F(Headless, ScriptDrivesTheFrameLoop) {
  const std::string script =
      "state s0\n"
      "key Space   # mode 2\n"
      "key F3\n"
      "key F12\n"
      "frames 3\n"
      "state s1\n"
      "screenshot shot.png\n"
      "dump framebuffer fb.bin\n"
      "dump vertices v.bin\n"
      "dump faces f.bin\n"
      "dump texture t.bin\n";
  ASSERT_EQ(run("--headless --screen 640x480 --seed 3 --script script cube.3ds", script), 0)
      << read("err.txt");
  EXPECT_EQ(stateValue("s0", "RenderMode"), "1");
  EXPECT_EQ(stateValue("s0", "rotationAngle"), "1 0 0");  // one frame before the first line
  EXPECT_EQ(stateValue("s0", "vertexCount"), "8");
  EXPECT_EQ(stateValue("s0", "faceCount"), "12");
  EXPECT_EQ(stateValue("s0", "zoom"), "190");
  EXPECT_EQ(stateValue("s1", "RenderMode"), "2");
  char zoomed[32];
  // The product is rounded to float, giving 228.000015 and not 228, and nine significant digits
  // are enough to tell any two floats apart.
  std::snprintf(zoomed, sizeof zoomed, "%.9g", double(190.0f * 1.2f));
  EXPECT_EQ(stateValue("s1", "zoom"), zoomed);
  // Frames after Space, F3 at angle 1 and 2; F12 then moves axis 1 for 1 + 3 frames.
  EXPECT_EQ(stateValue("s1", "rotationAngle"), "3 4 0");
  EXPECT_EQ(stateValue("s1", "rotationAxis"), "1");
  EXPECT_EQ(stateValue("s1", "outlineLimit"), "637 477");
  EXPECT_EQ(read("fb.bin").size(), 640u * 480u * 4u);
  EXPECT_EQ(read("v.bin").size(), 8u * 12u);
  // The dump holds 6 bytes a face, against 8 in the 3DS file.
  EXPECT_EQ(read("f.bin").size(), 12u * 6u);
  EXPECT_EQ(read("t.bin").size(), 512u * 512u * 4u);
  const std::string png = read("shot.png");
  // be32(20) reads up to byte 23, so a shorter file has to stop the test here.
  ASSERT_GT(png.size(), 24u);
  // PNG header: width and height big-endian at bytes 16 and 20.
  auto be32 = [&](std::size_t at) {
    // Without the uint8_t casts a signed char would spread its sign bit: 640 is 0x0280, and its
    // last byte 0x80 would turn into 0xFFFFFF80.
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
           uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 640u);
  // The screenshot is 70 rows shorter than the 480-row screen, while the framebuffer dump above
  // covers all of it.
  EXPECT_EQ(be32(20), 410u);
}

TEST_F(Headless, EscapeAndCloseEndWithZero) {
  EXPECT_EQ(run("--headless --screen 640x480 --script script cube.3ds",
                "key Escape\nstate after\nkey Space\nstate never\n"),
            0);
  // Escape does not cut the script off at once: the state line right after it is still carried
  // out, but the one after the next key is not.
  EXPECT_EQ(stateValue("after", "RenderMode"), "1");
  EXPECT_FALSE(fs::exists(dir / "never"));
  EXPECT_EQ(run("--headless --screen 640x480 --script script cube.3ds", "close\nframes 5\n"), 0);
}

struct Failure {
  const char* args;
  const char* script;
  int code;
  const char* stderrHas;
};

TEST_F(Headless, FailuresAreReportedWithTheirExitCodes) {
  const Failure cases[] = {
      {"--headless --screen 320x200 --script script cube.3ds", "", 2, "640x480"},
      {"--headless --screen wide --script script cube.3ds", "", 2, "WIDTHxHEIGHT"},
      {"--headless --script script cube.3ds", "key Space\nkey NoSuchKey\n", 2, "line 2"},
      {"--headless --script script cube.3ds", "\n\nfly away\n", 2, "line 3"},
      {"--headless --script script cube.3ds", "dump nothing x\n", 2, "line 1"},
      {"--headless --script script missing.3ds", "", 1, "Not an 3d object file or read error."},
      {"--headless --script no-such-script cube.3ds", "", 2, "script"},
      {"--headless --seed=-3 --script script cube.3ds", "", 2, "--seed"},
      {"--headless --seed 1.5 --script script cube.3ds", "", 2, "--seed"},
      {"--bogus", "", 2, ""},
  };
  for (const Failure& c : cases) {
    EXPECT_EQ(run(c.args, c.script), c.code) << c.args << " / " << c.script;
    EXPECT_NE(read("err.txt").find(c.stderrHas), std::string::npos) << read("err.txt");
  }
}

TEST_F(Headless, StartUpDialogCancelEndsBeforeAnyFrame) {
  // With no model argument the program asks for one through the dialog. No answer is queued here,
  // so that counts as cancel, which is a normal end with 0.
  EXPECT_EQ(run("--headless --script script", "state s\n"), 0);
  EXPECT_FALSE(fs::exists(dir / "s"));
  // The leading dialog line supplies the answer to the start-up question.
  EXPECT_EQ(run("--headless --script script", "dialog cube.3ds\nstate s\n"), 0);
  EXPECT_EQ(stateValue("s", "vertexCount"), "8");
}

TEST_F(Headless, SameSeedRepeatsExactly) {
  const std::string script =
      "key Tab\nkey Space\nframes 2\ndump framebuffer fb.bin\n"
      "dump lightmap lm.bin\nstate s\n";
  ASSERT_EQ(run("--headless --screen 640x480 --seed 11 --script script cube.3ds", script), 0);
  // Both runs write the same file names, so the first results are copied into memory before the
  // second run replaces them.
  const std::string fb = read("fb.bin"), lm = read("lm.bin"), st = read("s");
  ASSERT_EQ(run("--headless --screen 640x480 --seed 11 --script script cube.3ds", script), 0);
  EXPECT_EQ(read("fb.bin"), fb);
  EXPECT_EQ(read("lm.bin"), lm);
  EXPECT_EQ(read("s"), st);
}

TEST_F(Headless, ExportsAndRawTexturesThroughTheKeys) {
  std::string raw(512 * 512 * 3, '\0');
  raw[0] = 0x10, raw[1] = 0x20, raw[2] = 0x30;
  std::ofstream(dir / "good.raw", std::ios::binary) << raw;
  // One byte short of the 786432 that a 512 x 512 texture of 3 bytes a texel needs.
  std::ofstream(dir / "short.raw", std::ios::binary) << raw.substr(1);
  const std::string script =
      "key F8\n"
      "dump texture before.bin\n"
      "dialog short.raw\n"
      "key X\n"
      "dump texture short.bin\n"
      "key X\n"  // no answer queued: cancel
      "dialog good.raw\n"
      "key X\n"
      "dump texture good.bin\n";
  ASSERT_EQ(run("--headless --screen 640x480 --script script cube.3ds", script), 0);
  EXPECT_EQ(read("object.3ds").size(), 41u + 12u * 8u + 8u * 12u);
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(read("object.asc").rfind("Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n", 0), 0u);
  EXPECT_NE(read("err.txt").find("Not an RAW 512X512 file or read error."), std::string::npos);
  // A refused file leaves the texture as it was, and the run still ends with 0.
  EXPECT_EQ(read("short.bin"), read("before.bin"));
  const std::string good = read("good.bin");
  ASSERT_EQ(good.size(), 512u * 512u * 4u);
  // Each 3-byte texel becomes 4 bytes with a zero last. The explicit length 8 is needed because
  // the expected bytes contain zeros, where a plain C string would end.
  EXPECT_EQ(good.substr(0, 8), std::string("\x10\x20\x30\x00\x00\x00\x00\x00", 8));
}

TEST_F(Headless, AscModelsLoadAtStartUp) {
  // The numbers vary in form on purpose of coverage: no space after the colon, no digit before the
  // point, a plus sign, an exponent.
  std::ofstream(dir / "tri.asc") << "Named Object: \"t\"\nTri-mesh, Vertices: 3     Faces: 1\n"
                                    "Vertex list:\nVertex 0:  X:-1.25 Y:.5 Z:2\n"
                                    "Vertex 1: X: +3.0 Y: 1.5e+02 Z: 0\nVertex 2: X: 0 Y: 0 Z: 1\n"
                                    "Face list:\nFace 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n";
  ASSERT_EQ(run("--headless --screen 640x480 --script script tri.asc", "state s\n"), 0)
      << read("err.txt");
  EXPECT_EQ(stateValue("s", "modelFileKind"), "1");
  EXPECT_EQ(stateValue("s", "vertexCount"), "3");
  EXPECT_EQ(stateValue("s", "faceCount"), "1");
  std::ofstream(dir / "junk.asc") << "just some words\n";
  EXPECT_EQ(run("--headless --script script junk.asc", ""), 1);
  EXPECT_NE(read("err.txt").find("Not an 3d object file or read error."), std::string::npos);
}

TEST_F(Headless, ProfileDragShowsInTheStateAndTheScreenshot) {
  // 640 x 480: the panel starts at client (240, 10); axis point B is at (30, 30),
  // its mark at columns 25 to 29.
  const std::string script =
      "key F2\nkey F2\nkey F2\n"
      "mouse down left 267 40\n"
      "mouse move 340 110\n"
      "mouse up left 340 110\n"
      "mouse down left 20 20\n"
      "mouse move 300 158\n"
      "mouse up left 300 158\n"
      "key F9\n"
      "state s\n"
      "dump panel panel.bin\n"
      "screenshot shot.png\n";
  ASSERT_EQ(run("--headless --screen 640x480 --seed 4 --script script cube.3ds", script), 0)
      << read("err.txt");
  EXPECT_EQ(stateValue("s", "MeshSource"), "3");
  EXPECT_EQ(stateValue("s", "vertexCount"), "1152");
  EXPECT_EQ(stateValue("s", "faceCount"), "2208");
  EXPECT_EQ(stateValue("s", "selectedProfile"), "1");
  // The press at (267, 40) is panel point (27, 30), inside the mark of B; the release at (340,
  // 110) is panel point (100, 100), which becomes B's new place.
  EXPECT_EQ(stateValue("s", "axisPoints"), "15 15 100 100");
  EXPECT_EQ(stateValue("s", "profileParams"), "44 128 0 0");
  std::istringstream points(stateValue("s", "controlPoints"));
  int count = 0;
  for (int v; points >> v; ++count) EXPECT_TRUE(v >= 0 && v <= 398) << v;
  // The loop stops at the first thing that is no number and checks nothing on an empty value, so
  // the count is what proves that the points were there.
  EXPECT_EQ(count, 16);
  EXPECT_EQ(read("panel.bin").size(), 400u * 400u * 4u);
}

}  // namespace
