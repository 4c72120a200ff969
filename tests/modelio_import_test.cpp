// The import as the program sees it: the helper run on real files, the
// hand-over checked, and every way a child can fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "import_test_util.h"
#include "modelio/import.h"
#include "sanitizer_build.h"

namespace {

using namespace orlesk;
using namespace std::string_literals;
namespace fs = std::filesystem;
using orlesk::test::kAddressSanitizer;

// A system-wide directory of sample models. The tests that read it skip themselves when it is
// absent.
const fs::path kModels = "/usr/share/assimp/models";

struct Counts {
  std::size_t vertices = 0, faces = 0;
};

// Counts from the file's own text, without the importer: polygons are fans
// of n - 2 triangles, and a vertex counts once per distinct position used.
class TextCounter {
 public:
  // Positions are kept in file order, repeats included, because polygon corners refer to them by
  // zero-based index.
  void position(float x, float y, float z) { positions_.push_back({x, y, z}); }
  // A quad adds 4 - 2 = 2 faces. Anything under three corners is dropped before its positions are
  // marked as used, so points and lines add nothing to either count. The corners must already have
  // been read: at() throws for an index out of range, and a negative one becomes huge in the cast.
  void polygon(const std::vector<long>& corners) {
    if (corners.size() < 3) return;
    faces_ += corners.size() - 2;
    for (long c : corners) used_.insert(positions_.at(std::size_t(c)));
  }
  std::size_t count() const { return positions_.size(); }
  Counts counts() const { return {used_.size(), faces_}; }

 private:
  std::vector<std::tuple<float, float, float>> positions_;
  // Welding is by exact float value: two file vertices at the same place count once, while
  // positions that differ in the last bit stay apart.
  std::set<std::tuple<float, float, float>> used_;
  std::size_t faces_ = 0;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

Counts countObj(const fs::path& path) {
  TextCounter t;
  std::istringstream in(slurp(path));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "v") {
      float x, y, z;
      words >> x >> y >> z;
      t.position(x, y, z);
    } else if (key == "f") {
      std::vector<long> corners;
      for (std::string w; words >> w;) {
        // stol stops at the first character that is not part of a number, so "7/2/3" gives the
        // position index 7 and ignores the rest.
        const long i = std::stol(w);
        // OBJ indices start at 1, and negative ones count back from the last vertex read so far.
        // With 8 positions read, 1 becomes 0 and -1 becomes 8 - 1 = 7. This must be worked out on
        // the face's own line, before later vertices move the end.
        corners.push_back(i < 0 ? long(t.count()) + i : i - 1);
      }
      t.polygon(corners);
    }
  }
  return t.counts();
}

// `faces` polygons, each its corner count and then its corners.
void readPolygons(std::istream& in, std::size_t faces, TextCounter& t) {
  // Reading goes by numbers, not by lines, so a face must hold nothing after its corners: an extra
  // value would be taken for the next face's corner count.
  for (std::size_t i = 0; i < faces; ++i) {
    std::size_t n;
    in >> n;
    std::vector<long> corners(n);
    for (long& c : corners) in >> c;
    t.polygon(corners);
  }
}

Counts countOff(const fs::path& path) {
  TextCounter t;
  std::istringstream in(slurp(path));
  std::string magic;
  // The edge count is read only to step past it to the first vertex.
  std::size_t vertices, faces, edges;
  in >> magic >> vertices >> faces >> edges;
  for (std::size_t i = 0; i < vertices; ++i) {
    float x, y, z;
    in >> x >> y >> z;
    t.position(x, y, z);
  }
  readPolygons(in, faces, t);
  return t.counts();
}

// ASCII PLY whose vertices start with x, y, z and whose faces are lists.
Counts countPly(const fs::path& path) {
  TextCounter t;
  std::istringstream in(slurp(path));
  std::size_t vertices = 0, faces = 0, vertexProperties = 0;
  bool inVertex = false;
  // getline has already consumed the end_header line when the loop stops, which leaves the stream
  // at the first vertex. Testing only the start of the line lets a trailing carriage return
  // through.
  for (std::string line; std::getline(in, line) && line.rfind("end_header", 0) != 0;) {
    std::istringstream words(line);
    std::string a, b;
    words >> a >> b;
    if (a == "element") {
      inVertex = b == "vertex";
      // An element other than vertex sets the face count, so the faces must be the last such
      // element in the header.
      words >> (inVertex ? vertices : faces);
    } else if (a == "property" && inVertex) {
      ++vertexProperties;
    }
  }
  for (std::size_t i = 0; i < vertices; ++i) {
    float p[3];
    in >> p[0] >> p[1] >> p[2];
    float skipped;
    // With x, y, z and three normal components there are six properties, and the last three are
    // read and dropped here to reach the next vertex.
    for (std::size_t k = 3; k < vertexProperties; ++k) in >> skipped;
    t.position(p[0], p[1], p[2]);
  }
  readPolygons(in, faces, t);
  return t.counts();
}

Counts countAsciiStl(const fs::path& path) {
  TextCounter t;
  std::istringstream in(slurp(path));
  for (std::string word; in >> word;) {
    if (word != "vertex") continue;
    float x, y, z;
    in >> x >> y >> z;
    t.position(x, y, z);
    // STL has no index list: each run of three vertices is one triangle. After the sixth vertex
    // the corners are 3, 4 and 5. Corners shared by triangles are written out again each time, and
    // the set of used positions merges them.
    if (t.count() % 3 == 0) {
      const long last = long(t.count());
      t.polygon({last - 3, last - 2, last - 1});
    }
  }
  return t.counts();
}

// Runs the import with a chosen helper program, either the real importer or the stub that fails on
// demand, so both go through the same importModel path.
Result importWith(const std::string& helper, const std::string& path, ImportedMesh& mesh,
                  bool simplify = true, int seconds = kImportSeconds) {
  ImportOptions options;
  options.importer = helper;
  options.simplify = simplify;
  options.timeoutSeconds = seconds;
  return importModel(path, options, mesh);
}

struct RealFile {
  const char* path;
  // The file whose text gives the counts: the file itself, or the same
  // model in a text format.
  const char* countedFrom;
  Counts (*count)(const fs::path&);
};

TEST(ImportRealFiles, CountsMatchTheFilesOwnText) {
  if (!fs::exists(kModels)) GTEST_SKIP() << "assimp-testmodels is not installed";
  // Six square sides of two triangles each make 12 faces on 8 corners. The lambda captures
  // nothing, so +cube turns it into the plain function pointer that RealFile holds.
  auto cube = [](const fs::path&) { return Counts{8, 12}; };
  const RealFile files[] = {
      {"OBJ/WusonOBJ.obj", "OBJ/WusonOBJ.obj", countObj},
      {"OBJ/box.obj", "OBJ/box.obj", countObj},
      {"OFF/Wuson.off", "OFF/Wuson.off", countOff},
      {"OFF/Cube.off", "OFF/Cube.off", countOff},
      {"PLY/cube.ply", "PLY/cube.ply", countPly},
      {"PLY/Wuson.ply", "OFF/Wuson.off", countOff},  // binary
      {"STL/Spider_ascii.stl", "STL/Spider_ascii.stl", countAsciiStl},
      {"STL/Spider_binary.stl", "STL/Spider_ascii.stl", countAsciiStl},
      {"STL/Wuson.stl", "OFF/Wuson.off", countOff},
      {"X/Testwuson.X", "OFF/Wuson.off", countOff},
      {"AC/Wuson.ac", "OFF/Wuson.off", countOff},
      // Cubes whose faces carry their own normals or texture coordinates:
      // split into 24 vertices in the file, 8 corners once welded.
      {"glTF2/BoxTextured-glTF/BoxTextured.gltf", nullptr, +cube},
      {"glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf", nullptr, +cube},
      {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", nullptr, +cube},
      {"Collada/cube_triangulate.dae", nullptr, +cube},
      {"FBX/box.fbx", nullptr, +cube},
      {"LWO/LWO2/boxuv.lwo", nullptr, +cube},
      {"X/test_cube_binary.x", nullptr, +cube},
  };
  for (const RealFile& f : files) {
    ImportedMesh mesh;
    const Result r = importWith(ORLESK_IMPORTER, kModels / f.path, mesh);
    ASSERT_TRUE(r.ok) << f.path << ": " << r.error;
    // A null countedFrom goes with the cube counter, which ignores its path, so an empty one will
    // do.
    const Counts want = f.count(f.countedFrom ? kModels / f.countedFrom : fs::path());
    EXPECT_EQ(mesh.vertexCount, want.vertices) << f.path;
    EXPECT_EQ(mesh.faceCount, want.faces) << f.path;
    // Zero means the mesh was not simplified; otherwise this holds the face count before the
    // reduction.
    EXPECT_EQ(mesh.facesBefore, 0u) << f.path;
  }
}

class ImportRefusals : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // The process id and the test's name keep directories apart when tests run at the same time in
    // separate processes.
    dir = fs::temp_directory_path() /
          ("orlesk-import-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path write(const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a helper can open it.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  }
};

TEST_F(ImportRefusals, BrokenAndEmptyFilesAreRefusedWithTheirReason) {
  if (!fs::exists(kModels)) GTEST_SKIP() << "assimp-testmodels is not installed";
  // assimp 5.2 crashes on this one as it triangulates: the child's crash is
  // the program's message.
  const fs::path cut = write("cut.ply", slurp(kModels / "PLY/cube_binary.ply").substr(0, 350));
  // A directory with a model's extension gets past the check of the name, so the refusal has to
  // come from the check of the file type.
  fs::create_directories(dir / "folder.obj");
  // For the entries with ": " only the common prefix is really tested, since it contains that text
  // itself; the wording after it is left open.
  const struct {
    fs::path path;
    const char* said;
  } cases[] = {
      {kModels / "OBJ/testpoints.obj", "holds points and lines but no triangles"},
      {kModels / "OBJ/testline.obj", "holds points and lines but no triangles"},
      {kModels / "AC/openLine.ac", "holds points and lines but no triangles"},
      {kModels / "PLY/points.ply", "holds points and lines but no triangles"},
      {write("empty.obj", ""), ": "},
      {write("words.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0"), ": "},
      {cut, "the importer crashed (SIGSEGV)"},
      {dir / "folder.obj", "it is not a regular file"},
      {dir / "gone.obj", "No such file or directory"},
  };
  for (const auto& c : cases) {
    ImportedMesh mesh;
    mesh.facesBefore = 7;  // untouched by a refusal
    const Result r = importWith(ORLESK_IMPORTER, c.path, mesh);
    EXPECT_FALSE(r.ok) << c.path;
    EXPECT_EQ(r.error.rfind("cannot import " + c.path.string() + ": ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.said), std::string::npos) << r.error;
    EXPECT_EQ(mesh.facesBefore, 7u);
  }
}

TEST_F(ImportRefusals, EveryFailureOfTheChildIsToldAndNothingIsTaken) {
  // The files all hold the same "x", so it is the file's name that tells the stub how to behave.
  const struct {
    const char* behaviour;
    const char* said;
  } cases[] = {
      {"crash", "the importer crashed (SIGSEGV)"},
      {"sleep", "the importer took longer than 1 s"},
      {"exit3", "the importer failed (exit status 3)"},
      {"index", "the importer sent an index past the vertex count"},
      {"nan", "the importer sent a coordinate that is not a finite number"},
      {"short", "the importer sent a mesh whose size does not match its counts"},
      {"flood", "the importer sent more than the largest mesh"},
  };
  for (const auto& c : cases) {
    ImportedMesh mesh;
    const auto start = std::chrono::steady_clock::now();
    const Result r = importWith(ORLESK_IMPORT_STUB, write(c.behaviour, "x"), mesh, true, 1);
    // The limit passed in is 1 s. The wider bound of 5 s leaves room for a slow machine but still
    // fails if a sleeping child is waited for instead of being stopped.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.behaviour;
    EXPECT_FALSE(r.ok) << c.behaviour;
    EXPECT_NE(r.error.find(c.said), std::string::npos) << r.error;
    EXPECT_TRUE(mesh.handover.empty());
  }
  // The stand-in's good answer is taken: the failures above are its only faults.
  ImportedMesh mesh;
  EXPECT_TRUE(importWith(ORLESK_IMPORT_STUB, write("good", "x"), mesh).ok);
  EXPECT_EQ(mesh.faceCount, 1u);
}

TEST_F(ImportRefusals, TheChildGetsTheOptionAndNoOtherDescriptor) {
  // A descriptor the parent holds open without close-on-exec.
  const int leaked = ::fcntl(0, F_DUPFD, 20);
  ASSERT_GE(leaked, 0);
  ImportedMesh mesh;
  const fs::path args = write("args", "x");
  // The stub reports its arguments and open descriptors as a refusal, so they come back in the
  // error text. Descriptor 3 is the one that carries the hand-over; a leaked one would show up as
  // a further number.
  const std::string child = " fds 0 1 2 3 stdin /dev/null";
  Result r = importWith(ORLESK_IMPORT_STUB, args, mesh, false);
  EXPECT_EQ(r.error,
            "cannot import " + args.string() + ": --no-simplify -- " + args.string() + child);
  r = importWith(ORLESK_IMPORT_STUB, args, mesh, true);
  EXPECT_EQ(r.error, "cannot import " + args.string() + ": -- " + args.string() + child);
  ::close(leaked);
}

TEST_F(ImportRefusals, TooLargeMeshesAreSimplifiedOrRefused) {
  // 69,632 faces and 35,209 vertices: over the limit in faces only.
  const fs::path large = dir / "large.ply";
  // A grid of 256 by 136 cells has 2 * 256 * 136 = 69,632 triangles on 257 * 137 = 35,209
  // vertices.
  import_test::writeGridPly(large, 256, 136);
  ImportedMesh mesh;
  Result r = importWith(ORLESK_IMPORTER, large, mesh);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_LE(mesh.faceCount, 65535u);
  // Without a lower bound, a simplifier that threw away most of the grid would pass as well.
  EXPECT_GT(mesh.faceCount, 60000u);  // as much of the shape as fits
  EXPECT_EQ(mesh.facesBefore, 69632u);
  EXPECT_EQ(simplifiedText(mesh),
            "simplified from 69,632 to " + withThousands(mesh.faceCount) + " faces");
  r = importWith(ORLESK_IMPORTER, large, mesh, false);
  EXPECT_EQ(r.error, "cannot import " + large.string() +
                         ": it holds 69,632 faces and 35,209 vertices, more than the 65,535 of "
                         "either that the program holds, and --no-simplify forbids simplifying it");

  // Exactly at the limit: 65,534 grid faces and one more, left as they are.
  const fs::path full = dir / "full.ply";
  // 2 * 217 * 151 = 65,534, and the extra triangle makes 65,535, the largest count allowed. It
  // brings three vertices of its own, hence the + 3 below. As simplifying is forbidden here,
  // success shows that the limit itself is still accepted.
  import_test::writeGridPly(full, 217, 151, 1);
  r = importWith(ORLESK_IMPORTER, full, mesh, false);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(mesh.faceCount, 65535u);
  EXPECT_EQ(mesh.vertexCount, 218u * 152u + 3u);
  EXPECT_EQ(mesh.facesBefore, 0u);
}

// Bounded generously: CI machines are slower and share their cores.
TEST_F(ImportRefusals, AMillionTrianglesImportInSeconds) {
  const fs::path huge = dir / "huge.ply";
  // 2 * 1000 * 500 gives the million triangles. The file is written before the clock starts, so
  // only the import is timed.
  import_test::writeGridPly(huge, 1000, 500);
  ImportedMesh mesh;
  const auto start = std::chrono::steady_clock::now();
  const Result r = importWith(ORLESK_IMPORTER, huge, mesh);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(mesh.facesBefore, 1000000u);
  EXPECT_LE(mesh.faceCount, 65535u);
  EXPECT_LT(seconds, 15.0);
  RecordProperty("seconds", std::to_string(seconds));
}

// Builds the bytes of a one-triangle mesh in which the first x, the last index and the earlier
// face count can be made bad. There are three vertices, so 2 is the last valid index and 3 the
// first one past the end.
std::vector<uint8_t> triangleHandover(float x, uint32_t index, uint32_t facesBefore = 0) {
  const float positions[] = {x, 0, 0, 1, 0, 0, 0, 1, 0};
  const uint32_t indices[] = {0, 1, index};
  return encodeHandoverMesh(positions, indices, facesBefore);
}

TEST(Handover, AConsistentMeshIsTakenWhole) {
  // Nine faces before and one now is a consistent reduction, so the earlier count must come
  // through unchanged.
  const std::vector<uint8_t> bytes = triangleHandover(0.5f, 2, 9);
  const HandoverResult r = checkHandover(bytes);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.vertexCount, 3u);
  EXPECT_EQ(r.faceCount, 1u);
  EXPECT_EQ(r.facesBefore, 9u);
  auto scene = makeScene(640, 480);
  useImportedMesh(*scene, {bytes, r.vertexCount, r.faceCount, r.facesBefore});
  ASSERT_EQ(scene->vertexCount, 3);
  EXPECT_EQ(scene->Vertices[0].x, 0.5f);
  ASSERT_EQ(scene->faceCount, 1);
  EXPECT_EQ(scene->Faces[0].c, 2);
}

TEST(Handover, InconsistentBytesAreRefused) {
  // Takes the bytes by value, so each case damages its own copy. The words at 0, 4, 8 and 12 are
  // the magic, the kind, the vertex count and the face count; in a refusal the word at 8 is the
  // length of the text.
  auto word = [](std::vector<uint8_t> b, std::size_t at, uint32_t w) {
    std::memcpy(b.data() + at, &w, 4);
    return b;
  };
  const std::vector<uint8_t> good = triangleHandover(0, 2);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  const std::vector<uint8_t> refusal = encodeHandoverRefusal("no");
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* said;
  } cases[] = {
      {"nothing", {}, "the importer sent nothing"},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 20), "not a hand-over"},
      {"magic", word(good, 0, 0), "not a hand-over"},
      {"kind", word(good, 4, 7), "unknown kind 7"},
      {"no vertices", word(good, 8, 0), "an empty mesh"},
      {"too many vertices", word(good, 8, 65536), "more than 65535"},
      {"too many faces", word(good, 12, 70000), "more than 65535"},
      {"count past the bytes", word(good, 8, 4), "size does not match"},
      {"byte too many", longer, "size does not match"},
      {"cut", std::vector<uint8_t>(good.begin(), good.end() - 1), "size does not match"},
      {"index", triangleHandover(0, 3), "an index past the vertex count"},
      {"huge index", triangleHandover(0, 0xFFFFFFFF), "an index past the vertex count"},
      {"nan", triangleHandover(std::nanf(""), 2), "not a finite number"},
      {"infinity", triangleHandover(INFINITY, 2), "not a finite number"},
      {"growth", triangleHandover(0, 2, 1), "did not reduce"},
      {"refusal length", word(refusal, 8, 3), "a refusal of inconsistent length"},
      {"refusal too long", word(refusal, 8, 5000), "a refusal of inconsistent length"},
  };
  for (const auto& c : cases) {
    const HandoverResult r = checkHandover(c.bytes);
    EXPECT_FALSE(r.ok) << c.what;
    // The refused flag is kept for a well-formed refusal by the child; damaged bytes are an error
    // without it.
    EXPECT_FALSE(r.refused) << c.what;
    EXPECT_NE(r.error.find(c.said), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(Handover, ARefusalIsTheChildsTextWithControlBytesHidden) {
  // The escape byte and the newline each become a question mark, while the printable "[2J" stays.
  // A file's text therefore cannot clear the terminal or start a new line in the message.
  const HandoverResult r = checkHandover(encodeHandoverRefusal("bad\x1b[2Jfile\n"));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(r.error, "bad?[2Jfile?");
}

TEST(ImportFormats, ExtensionsAreTheImportersLessTheOwnReadersAndTheAmbiguous) {
  std::string list;
  Assimp::Importer().GetExtensionList(list);
  std::set<std::string> theirs;
  std::istringstream in(list);
  // Items arrive as "*.obj" separated by semicolons, and substr(2) cuts off the star and the dot.
  for (std::string item; std::getline(in, item, ';');) theirs.insert(item.substr(2));
  for (const char* kept : {"3ds", "prj", "raw", "xml", "mesh.xml"}) theirs.erase(kept);
  const std::set<std::string> ours(importerExtensions().begin(), importerExtensions().end());
  EXPECT_EQ(ours, theirs);
  // The program's own patterns come first and the importer's follow, beginning with 3d and 3mf.
  EXPECT_EQ(modelFilePatterns().rfind(modelFormatPatterns() + " *.3d *.3mf ", 0), 0u);
  // The state's modelFileKind of an import follows the own formats' kinds,
  // one for each of their patterns.
  const std::string own = modelFormatPatterns();
  // One space separates two patterns, so the spaces plus one give their number. A new format among
  // the program's own therefore has to move kImportedModelKind too.
  EXPECT_EQ(std::count(own.begin(), own.end(), ' ') + 1, kImportedModelKind);
}

TEST(ImportFormats, TheExtensionDecidesInAnyCase) {
  // Only the last extension of the file's own name counts: ".obj" is a name without an extension,
  // the dot in "dir.obj/bunny" belongs to the directory, and "bunny." has nothing after its dot.
  // 3ds, ASC and raw are not left to the importer.
  const struct {
    const char* path;
    bool imported;
  } cases[] = {
      {"bunny.ply", true}, {"dir/Bunny.PLY", true},  {"a.b/model.Obj", true}, {"m.glb", true},
      {"cube.3ds", false}, {"cube.ASC", false},      {"notes.txt", false},    {"bunny", false},
      {".obj", false},     {"dir.obj/bunny", false}, {"tex.raw", false},      {"bunny.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(takesImporterExtension(c.path), c.imported) << c.path;
  EXPECT_EQ(withThousands(0), "0");
  EXPECT_EQ(withThousands(999), "999");
  EXPECT_EQ(withThousands(69451), "69,451");
  EXPECT_EQ(withThousands(1000000), "1,000,000");
}

// The soft and hard values of one line of /proc/PID/limits, as text.
std::pair<std::string, std::string> limitOf(const std::string& limits, const std::string& name) {
  const std::size_t at = limits.find(name);
  // A missing line gives two empty strings, which match none of the expected values, so the test
  // fails instead of passing unnoticed.
  if (at == std::string::npos) return {};
  std::istringstream line(limits.substr(at + name.size(), limits.find('\n', at) - at));
  std::string soft, hard;
  line >> soft >> hard;
  return {soft, hard};
}

TEST_F(ImportRefusals, TheHelperRunsWithinItsTimeMemoryAndCoreBounds) {
  // A grid whose hand-over is larger than a pipe holds: the helper waits in
  // its write, alive, while its limits are read.
  std::ostringstream obj;
  // 80 by 80 points are 6,400 vertices, and three 4-byte floats for each make 76,800 bytes,
  // already more than the 65,536 a Linux pipe holds by default.
  constexpr int kSide = 80;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) obj << "v " << x << ' ' << y << " 0\n";
  for (int y = 0; y + 1 < kSide; ++y)
    for (int x = 0; x + 1 < kSide; ++x) {
      // OBJ counts from 1, hence the + 1. The first cell has v = 1 and gives the triangles 1 2 81
      // and 2 82 81, which share the diagonal from 2 to 81. The loops stop one short of the side
      // because a cell needs a right and a lower neighbour.
      const int v = y * kSide + x + 1;
      obj << "f " << v << ' ' << v + 1 << ' ' << v + kSide << "\nf " << v + 1 << ' '
          << v + kSide + 1 << ' ' << v + kSide << '\n';
    }
  const fs::path grid = write("grid.obj", obj.str());
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The helper is started directly, not through importModel, so that the test knows its process
  // id. The child puts the pipe on descriptor 3, where the helper writes, and exits with 127 if
  // exec fails.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], 3);
    ::execl(ORLESK_IMPORTER, "orlesk-import", "--no-simplify", "--", grid.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  char first = 0;
  ASSERT_EQ(::read(out[0], &first, 1), 1);  // the helper is writing: the bounds are set
  // The limits must be read before the pipe is drained, since the helper could finish after that
  // and its entry in /proc would no longer show them.
  std::ifstream file("/proc/" + std::to_string(pid) + "/limits");
  const std::string limits((std::istreambuf_iterator<char>(file)), {});
  std::vector<char> rest(1 << 16);
  // Draining lets the blocked helper finish; without it waitpid would wait for ever. The loop ends
  // because the parent has closed its own write end, so read returns 0 once the child has exited.
  while (::read(out[0], rest.data(), rest.size()) > 0) {
  }
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The soft limit is the import's time and the hard one a second more: Linux sends SIGXCPU at the
  // first and SIGKILL at the second.
  const std::string seconds = std::to_string(kImportSeconds);
  EXPECT_EQ(limitOf(limits, "Max cpu time"),
            std::make_pair(seconds, std::to_string(kImportSeconds + 1)))
      << limits;
  EXPECT_EQ(limitOf(limits, "Max core file size"), std::make_pair("0"s, "0"s)) << limits;
  // The limit is 4 GiB. AddressSanitizer reserves far more address space than that for its shadow
  // memory, so the figure is expected only in builds without it.
  if (!kAddressSanitizer) {
    EXPECT_EQ(limitOf(limits, "Max address space"), std::make_pair("4294967296"s, "4294967296"s))
        << limits;
  }
}

TEST_F(ImportRefusals, OwnReadersAreTriedOnlyWhenTheyMightTakeTheFile) {
  std::string word(70000, 'a');
  // The word starts 2 bytes before 65,536, so 2 of its letters fall in the first block and 6 in
  // the next. A search that looked at each block alone would miss it.
  word.replace(65534, 8, "Vertices");  // across the first block's edge
  const struct {
    fs::path path;
    // True means the program's own readers get a try before the importer. "MM" at the start or
    // "Vertices" anywhere is enough, even inside an OBJ comment. An empty file is ruled out, but
    // one that cannot be opened is not.
    bool may;
  } cases[] = {
      {write("a.obj", "v 0 0 0\nf 1 1 1\n"), false},
      {write("b.obj", "MM"), true},
      {write("c.obj", "# Vertices: 3\n"), true},
      {write("d.obj", word), true},
      {write("e.obj", ""), false},
      {dir / "gone.obj", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ownReadersMayTake(c.path), c.may) << c.path;
}

}  // namespace
