// Imported models in the running program: the reader choice, source 0 kept
// in memory, the messages and exit codes, and where the helper is found.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "import_test_util.h"
#include "program_run.h"
#include "shell/app.h"
#include "shell/headless.h"

namespace {

namespace fs = std::filesystem;
using namespace orlesk;
using namespace orlesk::shell;

// Six triangles and three quads over eight corners. With each quad split in two, that makes 6 + 3
// * 2 = 12 triangles, the face count the tests below expect.
const std::string kCubeObj =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6 5\nf 4 7 3\nf 4 8 7\nf 1 5 8 4\nf 2 3 7 6\n";

// Gives each test a folder of its own files with cube.obj already in it; the tests add the other
// models they need and name them relative to that folder.
class ImportedModel : public orlesk::test::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before a run opens it.
    std::ofstream(dir / "cube.obj") << kCubeObj;
  }

  // Creates missing parent folders first, because copy_file does not. Both calls throw on failure,
  // so a missing source fails the test at once. The file's attributes go along with its contents,
  // which keeps a copied program executable.
  void copy(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
};

// Runs each sample twice, under its own name and under one with an importer's extension, and
// compares the dumps. The screen size and seed are the same in both runs, so a difference can only
// come from the name.
TEST_F(ImportedModel, FilesTheOwnReadersTakeLoadAsBeforeWhateverTheirName) {
  const std::string samples = ORLESK_SOURCE_DIR "/samples/";
  copy(samples + "octahedron.asc", dir / "octahedron.obj");
  copy(samples + "pyramid_and_cube.3ds", dir / "pyramid.PLY");
  const char* script = "state s\ndump vertices v\ndump faces f\ndump framebuffer fb\n";
  const struct {
    std::string original, renamed, kind;
  } cases[] = {{samples + "octahedron.asc", "octahedron.obj", "1"},
               {samples + "pyramid_and_cube.3ds", "pyramid.PLY", "0"}};
  for (const auto& c : cases) {
    ASSERT_EQ(
        run("--headless --screen 640x480 --seed 1 --script script '" + c.original + "'", script),
        0);
    // Read before the second run, which writes its dumps under the same four names.
    const std::string s = read("s"), v = read("v"), f = read("f"), fb = read("fb");
    ASSERT_EQ(run("--headless --screen 640x480 --seed 1 --script script " + c.renamed, script), 0)
        << read("err.txt");
    // An imported model reports kind 2, as the cube test shows, so 0 or 1 here proves that the
    // importer was not used.
    EXPECT_EQ(stateValue("s", "modelFileKind"), c.kind) << c.renamed;
    EXPECT_EQ(read("s"), s) << c.renamed;
    EXPECT_EQ(read("v"), v) << c.renamed;
    EXPECT_EQ(read("f"), f) << c.renamed;
    EXPECT_EQ(read("fb"), fb) << c.renamed;
  }
}

// Six presses of F2 go through the sources and end at 0 again, where the vertices and faces must
// equal those dumped before the first press.
TEST_F(ImportedModel, ActsAsSourceZeroFromMemoryAndExports) {
  const std::string script =
      "state s0\ndump vertices v0\ndump faces f0\n"
      "key F2\nkey F2\nkey F2\nkey F2\nkey F2\nkey F2\n"
      "state s1\ndump vertices v1\ndump faces f1\nkey F8\nframes 1\n";
  ASSERT_EQ(run("--headless --screen 640x480 --script script cube.obj", script), 0)
      << read("err.txt");
  EXPECT_EQ(stateValue("s0", "modelFileKind"), "2");
  EXPECT_EQ(stateValue("s0", "vertexCount"), "8");
  EXPECT_EQ(stateValue("s0", "faceCount"), "12");
  EXPECT_EQ(stateValue("s1", "MeshSource"), "0");
  EXPECT_EQ(read("v1"), read("v0"));
  EXPECT_EQ(read("f1"), read("f0"));
  EXPECT_NE(read("out.txt").find("exported "), std::string::npos);
  // The export reads back with the own reader: the program converts formats.
  ASSERT_EQ(run("--headless --screen 640x480 --script script object.3ds", "state s2\n"), 0);
  EXPECT_EQ(stateValue("s2", "vertexCount"), "8");
  EXPECT_EQ(stateValue("s2", "faceCount"), "12");
  EXPECT_EQ(run("--bench --frames 1 --modes 0,5 --screen 640x480 cube.obj"), 0) << read("err.txt");
  EXPECT_EQ(run("--sheet sheet.png --screen 640x480 cube.obj"), 0) << read("err.txt");
}

TEST_F(ImportedModel, RefusalsEndWithCodeOneAndSayWhy) {
  // The grid has 257 * 137 = 35,209 vertices and 2 * 256 * 136 = 69,632 faces, so only the faces
  // pass the limit of 65,535; one count over it is enough.
  import_test::writeGridPly(dir / "large.ply", 256, 136);
  std::ofstream(dir / "lines.obj") << "v 0 0 0\nv 1 0 0\nl 1 2\n";
  const struct {
    std::string args;
    std::string said;
  } cases[] = {
      {"lines.obj",
       "orlesk: cannot import lines.obj: it holds points and lines but no triangles\n"},
      {"--no-simplify large.ply",
       "orlesk: cannot import large.ply: it holds 69,632 faces and "
       "35,209 vertices, more than the 65,535 of either that the "
       "program holds, and --no-simplify forbids simplifying it\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run("--headless --script script " + c.args, "state s\n"), 1) << c.args;
    EXPECT_EQ(read("err.txt"), c.said + "Not an 3d object file or read error.\n");
    // The script's only command would have written this file, so its absence shows that the
    // refusal came before the script ran.
    EXPECT_FALSE(fs::exists(dir / "s"));
  }
  // A file of another format that the own readers refuse is told as today.
  std::ofstream(dir / "notes.txt") << "v 0 0 0\n";
  EXPECT_EQ(run("--headless --script script notes.txt"), 1);
  // rfind with position 0 can match only at the start, so this checks a prefix and leaves the rest
  // of the output open.
  EXPECT_EQ(read("err.txt").rfind("orlesk: notes.txt: the text has no \"Vertices\" header\n", 0),
            0u);
}

TEST_F(ImportedModel, TheHelperIsFoundBesideTheProgramOrInLibexec) {
  const fs::path alone = dir / "alone/orlesk", installed = dir / "usr/bin/orlesk";
  copy(ORLESK_BINARY, alone);
  copy(ORLESK_BINARY, installed);
  // Seen from usr/bin this is ../libexec/orlesk/. The copy in alone/ would look in libexec/
  // directly under the test folder, which does not exist.
  copy(ORLESK_IMPORTER, dir / "usr/libexec/orlesk/orlesk-import");
  EXPECT_EQ(run("--headless --script script cube.obj", "state s\n", installed), 0)
      << read("err.txt");
  EXPECT_EQ(stateValue("s", "faceCount"), "12");
  EXPECT_EQ(run("--headless --script script cube.obj", "", alone), 1);
  EXPECT_NE(read("err.txt").find("cannot import cube.obj: the helper orlesk-import is neither "
                                 "beside the program nor in ../libexec/orlesk/"),
            std::string::npos)
      << read("err.txt");
}

TEST_F(ImportedModel, ListFormatsNamesTheImportersExtensions) {
  ASSERT_EQ(run("--list-formats"), 0);
  const std::string out = read("out.txt");
  // The newlines on both sides make each extension match a whole line, not part of a longer word.
  for (const char* e : {"\nobj\n", "\nply\n", "\nstl\n", "\ngltf\n", "\nglb\n", "\nfbx\n"})
    EXPECT_NE(out.find(e), std::string::npos) << e;
  EXPECT_EQ(out.find("3ds"), std::string::npos);
}

// Runs the App inside the test process instead of starting the program, since the status line has
// to be read between frames.
TEST_F(ImportedModel, SimplifyingIsToldOnStandardOutputAndInTheStatusLine) {
  import_test::writeGridPly(dir / "large.ply", 256, 136);
  HeadlessPlatform platform{{}};
  LabelRenderer label;
  const Result opened = label.open();
  ASSERT_TRUE(opened.ok) << opened.error;
  App app{platform, label};
  StartOptions options;
  options.screenWidth = 640;
  options.screenHeight = 480;
  options.modelPath = (dir / "large.ply").string();
  options.importer = ORLESK_IMPORTER;
  testing::internal::CaptureStdout();
  ASSERT_FALSE(app.startUp(options).has_value());
  const std::string out = testing::internal::GetCapturedStdout();
  // Standard output names the model by its full path, while the status line below starts directly
  // with the message.
  EXPECT_EQ(out.rfind(*options.modelPath + ": simplified from 69,632 to ", 0), 0u) << out;
  app.frame();
  EXPECT_EQ(app.status().text().rfind("simplified from 69,632 to ", 0), 0u) << app.status().text();
  EXPECT_LE(app.scene().faceCount, 65535);
  // The message is temporary: after kConfirmFrames more frames the status line begins with the
  // file name again.
  for (int i = 0; i < StatusLine::kConfirmFrames; ++i) app.frame();
  EXPECT_EQ(app.status().text().rfind("large.ply", 0), 0u) << app.status().text();
}

}  // namespace
