/*
 * Checks loading from the outside in: the built-in meshes, the choice of reader by a file's first
 * bytes, whole-file reads, the sample models and raw textures. The tests fill the scene or buffer
 * with marker values first, so that both a full replacement and an untouched target show. What a
 * failure leaves behind differs between calls and is pinned here: see the raw texture loader,
 * whose byte buffer can be emptied while the texture stays.
 */
#include <gtest/gtest.h>

#include "modelio/modelio.h"
#include "modelio_test_util.h"

namespace orlesk {
namespace {

using modelio_test::Bytes;
using modelio_test::TempDir;

TEST(BuiltInMeshes, ObjectAndTetrahedronReplaceTheMesh) {
  auto s = makeScene(640, 480);
  // Counts larger than either mesh, so that a loader that appends, or keeps the old counts, is
  // noticed.
  s->vertexCount = 9000;
  s->faceCount = 9000;
  loadBuiltInObject(*s);
  ASSERT_EQ(s->vertexCount, 76);
  ASSERT_EQ(s->faceCount, 109);
  EXPECT_EQ(s->Vertices[0].x, 125.0f);
  EXPECT_EQ(s->Vertices[0].y, 175.0f);
  EXPECT_EQ(s->Vertices[12].z, -20.0f);
  EXPECT_EQ(s->Vertices[75].x, 150.0f);
  EXPECT_EQ(s->Vertices[75].y, 240.0f);
  EXPECT_EQ(s->Vertices[75].z, -125.0f);
  EXPECT_TRUE(modelio_test::sameFace(s->Faces[0], Face{1, 0, 12}));
  EXPECT_TRUE(modelio_test::sameFace(s->Faces[108], Face{69, 62, 75}));

  // Loaded over the larger object, so the counts have to shrink from 76 and 109 to 4 and 4.
  loadBuiltInTetrahedron(*s);
  ASSERT_EQ(s->vertexCount, 4);
  ASSERT_EQ(s->faceCount, 4);
  EXPECT_EQ(s->Vertices[0].x, -1.0f);
  EXPECT_EQ(s->Vertices[3].z, -1.0f);
  EXPECT_TRUE(modelio_test::sameFace(s->Faces[3], Face{1, 0, 3}));
}

TEST(ModelFiles, KindComesFromTheFirstTwoBytes) {
  // Two bytes 0x4D give kind 0; anything else gives kind 1, including an empty image and a single
  // byte, where there is no second byte to look at. The same pair further in does not count.
  const struct {
    Bytes image;
    uint8_t kind;
  } cases[] = {
      {{}, 1},
      {{0x4D}, 1},
      {{0x4D, 0x4D}, 0},
      {{0x4D, 0x4D, 0x00, 0x10}, 0},
      {{0x4D, 0x4C, 0x4D, 0x4D}, 1},
      {{'T', 'r', 'i'}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(modelFileKindOf(c.image), c.kind) << c.image.size();
}

TEST(ModelFiles, ReadWholeFileKeepsTheBufferOnFailure) {
  TempDir dir;
  // Longer than a 16-bit size can express, with a byte pattern that repeats after 256 entries.
  Bytes content(70000);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 31 + 7);
  dir.write("model.bin", content);
  Bytes out{9, 9};
  ASSERT_TRUE(readWholeFile(dir.file("model.bin"), out).ok);
  EXPECT_EQ(out, content);

  for (const std::string& path : {dir.file("absent.3ds"), dir.file("")}) {
    // Reset for each path, since the buffer must come back exactly as it went in.
    out = {9, 9};
    const Result r = readWholeFile(path, out);
    EXPECT_FALSE(r.ok) << path;
    EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
    EXPECT_EQ(out, (Bytes{9, 9})) << path;
  }
}

// The committed samples stay readable: the camera, smoothing groups and
// keyframer data of the two-object file are stepped over, and the cube
// behind the pyramid has its indices shifted by the pyramid's 5 vertices.
TEST(ModelFiles, SamplesReadBack) {
  const struct {
    const char* name;
    uint8_t kind;
    uint16_t vertices, faces;
    Face lastFace;
  } cases[] = {
      {"cube.3ds", 0, 8, 12, {1, 7, 5}},
      {"pyramid_and_cube.3ds", 0, 13, 18, {6, 12, 10}},
      {"octahedron.asc", 1, 6, 8, {0, 3, 5}},
  };
  for (const auto& c : cases) {
    Bytes image;
    const Result read = readWholeFile(std::string(ORLESK_SOURCE_DIR "/samples/") + c.name, image);
    ASSERT_TRUE(read.ok) << read.error;
    auto s = makeScene(640, 480);
    const Result r = readModel(*s, image);
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    EXPECT_EQ(s->modelFileKind, c.kind) << c.name;
    EXPECT_EQ(s->vertexCount, c.vertices) << c.name;
    // Stops the test on a mismatch, because the next check indexes the face list with the expected
    // count. The cube's last face {1, 7, 5} shifted by 5 gives {6, 12, 10}.
    ASSERT_EQ(s->faceCount, c.faces) << c.name;
    EXPECT_TRUE(modelio_test::sameFace(s->Faces[c.faces - 1], c.lastFace)) << c.name;
  }
}

// Builds an image whose first texel has three distinct bytes, so a swapped channel order shows.
Bytes rawImage(std::size_t size) {
  Bytes raw(size);
  for (std::size_t i = 0; i < size; ++i) raw[i] = uint8_t(i % 251);
  raw[0] = 0x10;
  raw[1] = 0x20;
  raw[2] = 0x30;
  return raw;
}

TEST(RawTexture, ExpandsFullImagesOnly) {
  auto s = makeScene(640, 480);
  s->Texture.fill(0xABCDEF01u);
  // One byte too few refuses the image before any texel is written.
  EXPECT_FALSE(expandRawTexture(rawImage(kRawTextureBytes - 1), *s));
  EXPECT_TRUE(std::all_of(s->Texture.begin(), s->Texture.end(),
                          [](uint32_t t) { return t == 0xABCDEF01u; }));

  // Bytes past the image are ignored.
  for (std::size_t size : {kRawTextureBytes, std::size_t(1000000)}) {
    const Bytes raw = rawImage(size);
    ASSERT_TRUE(expandRawTexture(raw, *s)) << size;
    // The first byte of a texel lands in the low byte and the top byte is 0: 10 20 30 becomes
    // 0x00302010.
    EXPECT_EQ(s->Texture[0], 0x00302010u);
    const std::size_t n = kMapTexels - 1;
    EXPECT_EQ(s->Texture[n], uint32_t(raw[3 * n]) | uint32_t(raw[3 * n + 1]) << 8 |
                                 uint32_t(raw[3 * n + 2]) << 16);
  }
}

TEST(RawTexture, FileLoadKeepsTextureOnFailure) {
  TempDir dir;
  dir.write("short.raw", rawImage(kRawTextureBytes - 1));
  dir.write("good.raw", rawImage(kRawTextureBytes));
  auto s = makeScene(640, 480);
  s->Texture.fill(7);
  Bytes kept{1, 2, 3};

  Result r = loadRawTextureFile(dir.file("short.raw"), *s, kept);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  // A file that was read but is too short leaves the caller's bytes alone.
  EXPECT_EQ(kept, (Bytes{1, 2, 3}));
  EXPECT_EQ(s->Texture[0], 7u);

  r = loadRawTextureFile(dir.file("good.raw"), *s, kept);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(kept.size(), kRawTextureBytes);
  EXPECT_EQ(s->Texture[0], 0x00302010u);

  // Marks the texture again, since the successful load has just overwritten the first marker.
  s->Texture[0] = 7;
  r = loadRawTextureFile(dir.file("absent.raw"), *s, kept);
  EXPECT_FALSE(r.ok);
  // Unlike the short file, a file that cannot be read leaves the buffer empty; the texture stays
  // in both cases.
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(s->Texture[0], 7u);
}

}  // namespace
}  // namespace orlesk
