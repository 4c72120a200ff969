/*
 * Checks the writing half of the model formats: how numbers are formatted, what the composed ASC
 * text and 3DS bytes look like, and what ends up on disk. The writers take coordinates from
 * TransformedVertices while the readers fill Vertices, so the round trips compare one array with
 * the other. Layout tests state what small meshes must give, and a full-sized mesh is judged by
 * its size and by what the readers return. The file test then holds the disk contents against the
 * same compose functions, so the layout checks carry over to the files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "modelio/modelio.h"
#include "modelio_test_util.h"

namespace orlesk {
namespace {

using modelio_test::Bytes;
using modelio_test::TempDir;

TEST(FormatNumbers, RealsAreCutAfterSixDigits) {
  // A fraction that ends early stops there but keeps at least one digit (0.5, 100.0); others get
  // six digits, cut and not rounded. 1e-7 therefore gives 0.000000 and not 0.0, because something
  // is left over after every digit. Magnitudes from 2^32 upwards, infinity included, become
  // 4294967295, and NaN becomes 0.0.
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.1f, "0.100000"},
      {123.4567f, "123.456703"},
      {-1.25f, "-1.25"},
      {0.5f, "0.5"},
      {100.0f, "100.0"},
      {1.0f / 3.0f, "0.333333"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1e-7f, "0.000000"},
      {4294967040.0f, "4294967040.0"},  // the largest float below 2^32
      {4294967296.0f, "4294967295.0"},
      {-std::numeric_limits<float>::infinity(), "-4294967295.0"},
      {std::numeric_limits<float>::quiet_NaN(), "0.0"},
  };
  for (const auto& c : cases) {
    // The label ends in two spaces, and a minus sign takes the place of the second: -1.25 turns
    // "X:  " into "X: -1.25", so the digits stay in the same column.
    std::string out = "X:  ";
    formatReal(c.value, out);
    const std::string expected =
        c.text[0] == '-' ? std::string("X: ") + c.text : std::string("X:  ") + c.text;
    EXPECT_EQ(out, expected) << c.text;
  }
  // With nothing written before it there is no space to take over, and the minus is simply added.
  std::string bare;
  formatReal(-2.5f, bare);
  EXPECT_EQ(bare, "-2.5");

  // Zero must still give one digit, and the largest 32-bit value all ten. Both calls append to
  // what the string already holds.
  std::string digits;
  formatUnsigned(0, digits);
  digits += ' ';
  formatUnsigned(4294967295u, digits);
  EXPECT_EQ(digits, "0 4294967295");
}

// The holder owns the scene and the returned reference lives only as long as it does. Coordinates
// go into TransformedVertices alone, since that is what the writers read. They cover a negative
// value, a negative zero, endless fractions and exact ones.
Scene& triangleScene(std::unique_ptr<Scene>& holder) {
  holder = makeScene(640, 480);
  Scene& s = *holder;
  s.vertexCount = 3;
  s.faceCount = 1;
  s.TransformedVertices[0] = {640.0f, -12.5f, 1000.25f};
  s.TransformedVertices[1] = {0.1f, 1.0f / 3.0f, -0.0f};
  s.TransformedVertices[2] = {123.4567f, 0.5f, 100.0f};
  s.Faces[0] = {0, 1, 2};
  return s;
}

TEST(AscWriter, ComposesTheWholeText) {
  std::unique_ptr<Scene> holder;
  const Scene& s = triangleScene(holder);
  EXPECT_EQ(composeAscText(s),
            "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n"
            "Named Object: \"Object01\"\r\n"
            "Tri-mesh, Vertices:  3 Faces:  1 \r\n"
            "Vertex list: \r\n"
            "Vertex  0:  X:  640.0 Y: -12.5 Z:  1000.25\r\n"
            "Vertex  1:  X:  0.100000 Y:  0.333333 Z: -0.0\r\n"
            "Vertex  2:  X:  123.456703 Y:  0.5 Z:  100.0\r\n"
            "Face list: \r\n"
            "Face 0:    A: 0  B:  1 C: 2  AB:1 BC:1 CA:1  \r\n"
            "Material:\"r0g0b255a255\"\r\n");

  // Without faces the material line goes as well, while both list headings stay.
  auto empty = makeScene(640, 480);
  empty->vertexCount = 0;
  empty->faceCount = 0;
  EXPECT_EQ(composeAscText(*empty),
            "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n"
            "Named Object: \"Object01\"\r\n"
            "Tri-mesh, Vertices:  0 Faces:  0 \r\n"
            "Vertex list: \r\n"
            "Face list: \r\n");
}

TEST(ThreeDsWriter, TetrahedronAndEmptyFilesHaveTheirLayout) {
  auto s = makeScene(640, 480);
  s->vertexCount = 0;
  s->faceCount = 0;
  const Bytes empty = compose3dsFile(*s);
  // Each chunk size counts its own six-byte header and everything nested in it. From the inside
  // out: two lists of 8 (header and a 16-bit count) plus 6 give 22, one byte of empty name and a
  // header give 29, and two more headers give 35 and 41.
  const Bytes expectedEmpty = {0x4D, 0x4D, 41, 0, 0, 0,    0x3D, 0x3D, 35, 0, 0, 0,    0x00, 0x40,
                               29,   0,    0,  0, 0, 0x00, 0x41, 22,   0,  0, 0, 0x10, 0x41, 8,
                               0,    0,    0,  0, 0, 0x20, 0x41, 8,    0,  0, 0, 0,    0};
  EXPECT_EQ(empty, expectedEmpty);

  loadBuiltInTetrahedron(*s);
  for (int i = 0; i < 4; ++i) s->TransformedVertices[i] = {i + 0.5f, -1.0f * i, 1000.0f};
  const Bytes file = compose3dsFile(*s);
  // The 41 bytes of the empty file plus 4 vertices of 12 bytes and 4 faces of 8.
  ASSERT_EQ(file.size(), 121u);
  // Assembles a little-endian value byte by byte, so the check does not depend on the host's byte
  // order or on alignment.
  auto u32 = [&](std::size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
  };
  // The sizes step inwards from 121: less a header 115, less another 109, less a header and the
  // name byte 102. The vertex list starts at 25 and takes 8 + 48 = 56 bytes, which puts the face
  // list at 81 with 8 + 32 = 40.
  EXPECT_EQ(u32(2), 121u);
  EXPECT_EQ(u32(8), 115u);
  EXPECT_EQ(u32(14), 109u);
  EXPECT_EQ(u32(21), 102u);
  EXPECT_EQ(u32(27), 56u);
  EXPECT_EQ(file[31], 4);
  EXPECT_EQ(file[81], 0x20);
  EXPECT_EQ(file[82], 0x41);
  EXPECT_EQ(u32(83), 40u);
  EXPECT_EQ(file[87], 4);
  // The last face (1, 0, 3) and its zero flags word.
  EXPECT_EQ(Bytes(file.end() - 8, file.end()), (Bytes{1, 0, 0, 0, 3, 0, 0, 0}));
}

// A mesh at the capacity limit, with coordinates the six written digits hold
// exactly, through both writers and back through the readers. Its text is
// far beyond 2 MiB and must arrive whole.
TEST(ModelRoundTrip, BothFormatsGiveBackCountsFacesAndCoordinates) {
  auto source = makeScene(640, 480);
  source->vertexCount = 65535;
  source->faceCount = 65535;
  for (uint32_t i = 0; i < 65535; ++i) {
    // The steps are 1/4, 1/8 and 1/64. The finest, 0.015625, needs exactly six decimals, so even
    // the text must return equal floats.
    source->TransformedVertices[i] = {float(i) * 0.25f - 8000.0f, 640.0f - float(i % 1000) / 8.0f,
                                      1000.0f + float(i % 77) * 0.015625f};
    source->Faces[i] = {uint16_t(i), uint16_t((i * 7 + 1) % 65535), uint16_t(65534 - i)};
  }
  const std::string text = composeAscText(*source);
  ASSERT_GT(text.size(), 2u * 1024 * 1024);
  const Bytes binary = compose3dsFile(*source);
  ASSERT_EQ(binary.size(), 41u + 12u * 65535 + 8u * 65535);

  for (int format = 0; format < 2; ++format) {
    // A fresh scene for each format, so the binary pass cannot succeed on what the text pass left
    // behind.
    auto s = makeScene(640, 480);
    const Result r =
        format == 0 ? readAscModel(*s, modelio_test::bytesOf(text)) : read3dsModel(*s, binary);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(s->vertexCount, 65535);
    ASSERT_EQ(s->faceCount, 65535);
    for (uint32_t i = 0; i < 65535; ++i) {
      const Vector& w = source->TransformedVertices[i];
      const Vertex& v = s->Vertices[i];
      ASSERT_TRUE(v.x == w.x && v.y == w.y && v.z == w.z) << "format " << format << " vertex " << i;
      ASSERT_TRUE(modelio_test::sameFace(s->Faces[i], source->Faces[i]))
          << "format " << format << " face " << i;
    }
  }
}

// Arbitrary floats come back bit for bit through the binary format and as
// the written six-digit text through the text format.
TEST(ModelRoundTrip, TextKeepsTheWrittenDigits) {
  std::unique_ptr<Scene> holder;
  Scene& source = triangleScene(holder);
  auto s = makeScene(640, 480);
  ASSERT_TRUE(readAscModel(*s, modelio_test::bytesOf(composeAscText(source))).ok);
  // Six decimals are enough to find 0.1f and 123.4567f again, but 1/3 comes back as the different
  // float 0.333333f.
  EXPECT_EQ(s->Vertices[1].x, 0.1f);
  EXPECT_EQ(s->Vertices[1].y, 0.333333f);
  EXPECT_TRUE(modelio_test::sameBits(s->Vertices[1].z, -0.0f));
  EXPECT_EQ(s->Vertices[2].x, 123.456703f);
  // Reads into the same scene, so the checks below see the binary values in place of the text
  // ones.
  ASSERT_TRUE(read3dsModel(*s, compose3dsFile(source)).ok);
  EXPECT_TRUE(modelio_test::sameBits(s->Vertices[1].y, 1.0f / 3.0f));
  EXPECT_TRUE(modelio_test::sameBits(s->Vertices[1].z, -0.0f));
}

TEST(ModelFiles, WritersReplaceTheTargetWholeAndLeaveNoTemporaries) {
  TempDir dir;
  std::unique_ptr<Scene> holder;
  Scene& s = triangleScene(holder);
  // The old file is longer than the new text, so a write that failed to drop the old contents
  // would leave a tail of x's.
  dir.write("object.asc", Bytes(5000, 'x'));
  ASSERT_TRUE(writeAscModel(s, dir.file("object.asc")));
  ASSERT_TRUE(write3dsModel(s, dir.file("object.3ds")));
  Bytes asc, binary;
  ASSERT_TRUE(readWholeFile(dir.file("object.asc"), asc).ok);
  ASSERT_TRUE(readWholeFile(dir.file("object.3ds"), binary).ok);
  const std::string text = composeAscText(s);
  EXPECT_EQ(std::string(asc.begin(), asc.end()), text);
  EXPECT_EQ(binary, compose3dsFile(s));
  std::vector<std::string> names = dir.entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"object.3ds", "object.asc"}));

  // A target that cannot be replaced fails and leaves nothing behind.
  std::filesystem::create_directory(dir.file("busy.3ds"));
  // The entry keeps the directory from being empty, so a file cannot be moved over it.
  dir.write("busy.3ds/inside", Bytes{1});
  EXPECT_FALSE(write3dsModel(s, dir.file("busy.3ds")));
  EXPECT_FALSE(writeAscModel(s, dir.file("missing/object.asc")));
  names = dir.entries();
  // The two object files and the busy directory; a leftover temporary beside them would be a
  // fourth entry.
  EXPECT_EQ(names.size(), 3u);
}

}  // namespace
}  // namespace orlesk
