#include <gtest/gtest.h>

#include <cmath>

#include "modelio/modelio.h"
#include "modelio_test_util.h"

namespace orlesk {
namespace {

using modelio_test::bytesOf;
using modelio_test::MeshSnapshot;

Result readText(Scene& s, std::string_view text) { return readAscModel(s, bytesOf(text)); }

TEST(ReadAsc, ReadsCountsVerticesAndFacesOfAHeaderLine) {
  auto s = makeScene(640, 480);
  const Result r = readText(*s,
                            "Named object: \"Tri\"\r\n"
                            "Tri-mesh, Vertices: 3     Faces: 1\r\n"
                            "Vertex list:\r\n"
                            "Vertex 0:  X:-1.25 Y:.5 Z:2\r\n"
                            "Vertex 1:  X: 640.0     Y: -12.5   Z: 1000.25\r\n"
                            "Vertex 2:  X:0 Y:0 Z:0\r\n"
                            "Face list:\r\n"
                            "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n"
                            "Smoothing:  1\r\n");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(s->vertexCount, 3);
  ASSERT_EQ(s->faceCount, 1);
  EXPECT_EQ(s->Vertices[0].x, -1.25f);
  EXPECT_EQ(s->Vertices[0].y, 0.5f);
  EXPECT_EQ(s->Vertices[0].z, 2.0f);
  EXPECT_EQ(s->Vertices[1].x, 640.0f);
  EXPECT_EQ(s->Vertices[1].y, -12.5f);
  EXPECT_EQ(s->Vertices[1].z, 1000.25f);
  EXPECT_TRUE(modelio_test::sameFace(s->Faces[0], Face{0, 1, 2}));
}

TEST(ReadAsc, RealNumbers) {
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"+3.0", 3.0f},
      {"1.5e+02", 1.5f},  // no exponent
      {"- ", -0.0f},      // a bare minus
      {"-.75", -0.75f},
      {"0.123456789", 0.1234567f},  // seven fraction digits at most
      {"0.99999999", 0.9999999f},
      {"17", 17.0f},
      {"16777217", 16777216.0f},  // rounded once to the nearest float
      {"abc 42.5", 42.5f},        // the search passes over anything else
  };
  for (const auto& c : cases) {
    auto s = makeScene(640, 480);
    const std::string text = std::string("Vertices: 1 Faces: 1 Vertex list: Vertex 0: X: ") +
                             c.text + " Y: 1 Z: 2 Face list: Face 0: A: 0 B: 0 C: 0";
    const Result r = readText(*s, text);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
    EXPECT_TRUE(modelio_test::sameBits(s->Vertices[0].x, c.value))
        << c.text << " read " << s->Vertices[0].x;
    EXPECT_EQ(s->Vertices[0].y, 1.0f) << c.text;
    EXPECT_EQ(s->Vertices[0].z, 2.0f) << c.text;
  }
}

// Indices keep the low 16 bits of their digit run's value; runs of ten and
// more digits are taken modulo 2^32 first, which leaves the same low 16 bits.
// Counts are taken whole, and one above 65535 refuses the file.
TEST(ReadAsc, DigitRunsKeepTheirLowSixteenBits) {
  const struct {
    const char* run;
    uint16_t value;
  } cases[] = {
      {"7", 7},
      {"65537", 1},
      {"123456789", uint16_t(123456789u)},
      {"4294967297", 1},
      {"12345678901", uint16_t(12345678901ull % 65536)},
      {"100000000000000000000", 0},
  };
  for (const auto& c : cases) {
    auto s = makeScene(640, 480);
    const std::string text =
        std::string("Vertices: 0 Faces: 1 Face list: Face 0: A: ") + c.run + " B: 1 C: 2";
    ASSERT_TRUE(readText(*s, text).ok) << c.run;
    EXPECT_TRUE(modelio_test::sameFace(s->Faces[0], Face{c.value, 1, 2}))
        << c.run << " read " << s->Faces[0].a;
  }
  auto s = makeScene(640, 480);
  ASSERT_TRUE(readText(*s, "Vertices: 0000000000 Faces: 00001 Face list: Face 0: A:1 B:2 C:3").ok);
  EXPECT_EQ(s->faceCount, 1);
  for (const char* header :
       {"Vertices: 70000 Faces: 1", "Vertices: 65536 Faces: 1", "Vertices: 0 Faces: 0000065536",
        "Vertices: 4294967296 Faces: 1", "Vertices: 1 Faces: 100000000000000000000000000000"}) {
    loadBuiltInObject(*s);
    const MeshSnapshot before(*s);
    const Result r = readText(*s, header);
    EXPECT_FALSE(r.ok) << header;
    EXPECT_NE(r.error.find("above 65535"), std::string::npos) << r.error;
    EXPECT_TRUE(before.sameAs(*s)) << header;
  }
}

// Entries go by their order, not their own numbers; the search for a starts
// two bytes after the face number (so "9" is a), the searches for b and c
// skip the two bytes behind each index (so "5" is never seen); the first
// "Vertices" anywhere gives the count, even inside a name; a second object
// is not read.
TEST(ReadAsc, SearchQuirks) {
  auto s = makeScene(640, 480);
  ASSERT_TRUE(readText(*s,
                       "Tri-mesh, Vertices: 1 Faces: 3\r\n"
                       "Vertex list:\r\nVertex 9: X: 1 Y: 2 Z: 3\r\n"
                       "Face list:\r\n"
                       "Face 7:    A:10 B:11 C:12 AB:1 BC:1 CA:1\r\n"
                       "Face 3:    A:1 5B:7 C:8\r\n"
                       "Face 4:9 B:8 C:7\r\n"
                       "Named object: \"Second\"\r\n"
                       "Tri-mesh, Vertices: 5 Faces: 5\r\n")
                  .ok);
  ASSERT_EQ(s->vertexCount, 1);
  ASSERT_EQ(s->faceCount, 3);
  EXPECT_EQ(s->Vertices[0].z, 3.0f);
  EXPECT_TRUE(modelio_test::sameFace(s->Faces[0], Face{10, 11, 12}));
  EXPECT_TRUE(modelio_test::sameFace(s->Faces[1], Face{1, 7, 8}));
  EXPECT_TRUE(modelio_test::sameFace(s->Faces[2], Face{9, 8, 7}));

  ASSERT_TRUE(readText(*s,
                       "Named object: \"Vertices2\"\r\n"
                       "Tri-mesh, Vertices: 3 Faces: 1\r\n"
                       "Vertex list:\r\n"
                       "Vertex 0: X: 1 Y: 1 Z: 1\r\n"
                       "Vertex 1: X: 2 Y: 2 Z: 2\r\n"
                       "Vertex 2: X: 3 Y: 3 Z: 3\r\n"
                       "Face list:\r\nFace 0: A:0 B:1 C:2\r\n")
                  .ok);
  ASSERT_EQ(s->vertexCount, 2);
  ASSERT_EQ(s->faceCount, 1);
  // The two counted entries are the first two vertex lines.
  EXPECT_EQ(s->Vertices[0].x, 1.0f);
  EXPECT_EQ(s->Vertices[1].x, 2.0f);
}

TEST(ReadAsc, ZeroCountsNeedNoLists) {
  auto s = makeScene(640, 480);
  ASSERT_TRUE(readText(*s, "Tri-mesh, Vertices: 0 Faces: 1 Face list: Face 0: A:1 B:2 C:3").ok);
  EXPECT_EQ(s->vertexCount, 0);
  EXPECT_EQ(s->faceCount, 1);
}

TEST(ReadAsc, TextsWithoutWhatTheCountsAskForAreRefused) {
  const char* cases[] = {
      "",
      "\x4D",
      "not a model file at all",
      "Vertices",
      "Vertices: 2",
      "Vertices: 2 Faces",
      "Vertices: 1 Faces: 0",
      "Vertices: 2 Faces: 0 Vertex list: Vertex 0: X: 1 Y: 2 Z: 3",
      "Vertices: 1 Faces: 0 Vertex list: Vertex 0: X: 1 Y: 2 Z:",
      "Vertices: 1 Faces: 0 Vertex list: Vertex 0: X: 1 Y: 2",
      "Vertices: 0 Faces: 1",
      "Vertices: 0 Faces: 1 Face list: Face",
      "Vertices: 0 Faces: 1 Face list: Face 0: A: 1 B: 2 C:",
      "Vertices: 0 Faces: 1 Face list: Face 0: A: 1 B: 2 C",
      // No face at all, and a coordinate beyond the largest float.
      "Tri-mesh, Vertices: 0 Faces: 0",
      "Vertices: 1 Faces: 0 Vertex list: Vertex 0: X: 1 Y: 2 Z: 3",
      "Vertices: 1 Faces: 1 Vertex list: Vertex 0: X: 1 Y: 2 "
      "Z: 1000000000000000000000000000000000000000.0 Face 0: A:0 B:0 C:0",
  };
  for (const char* text : cases) {
    auto s = makeScene(640, 480);
    loadBuiltInObject(*s);
    const MeshSnapshot before(*s);
    const Result r = readText(*s, text);
    EXPECT_FALSE(r.ok) << '"' << text << '"';
    EXPECT_FALSE(r.error.empty()) << text;
    EXPECT_TRUE(before.sameAs(*s)) << text;
  }
}

// Every prefix of a written file is either refused with the mesh untouched
// or read with the file's counts (a cut inside the last number shortens it).
TEST(ReadAsc, EveryPrefixOfAFileIsReadSafely) {
  auto source = makeScene(640, 480);
  loadBuiltInTetrahedron(*source);
  for (int i = 0; i < 4; ++i) source->TransformedVertices[i] = {i * 10.5f, -i * 0.25f, 1000.0f + i};
  const std::string text = composeAscText(*source);
  for (std::size_t size = 0; size <= text.size(); ++size) {
    auto s = makeScene(640, 480);
    loadBuiltInObject(*s);
    const MeshSnapshot before(*s);
    const Result r = readText(*s, std::string_view(text).substr(0, size));
    if (r.ok) {
      EXPECT_EQ(s->vertexCount, 4) << size;
      EXPECT_EQ(s->faceCount, 4) << size;
    } else {
      EXPECT_TRUE(before.sameAs(*s)) << size;
    }
    if (size == text.size()) {
      EXPECT_TRUE(r.ok);
    }
  }
}

}  // namespace
}  // namespace orlesk
