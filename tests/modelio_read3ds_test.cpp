/*
 * Tests read3dsModel on 3DS images built in memory. The helpers nest like the format: model wraps
 * the editor chunk, which holds named objects, which hold a mesh chunk with a vertex list and a
 * face list. Each test reads such an image into a scene and compares the mesh with the source
 * lists, or with a snapshot where the file must be refused. Chunks that are unknown or incomplete
 * are passed over, while a file without a usable mesh changes nothing.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>

#include "modelio/modelio.h"
#include "modelio_test_util.h"

namespace orlesk {
namespace {

using modelio_test::Bytes;
using modelio_test::MeshSnapshot;

// The format is little-endian, low byte first: 0x4D3C is written as 3C 4D. Bits above the
// sixteenth are dropped.
void putU16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void putU32(Bytes& b, uint32_t v) {
  putU16(b, v & 0xFFFF);
  putU16(b, v >> 16);
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes chunk(uint16_t id, const Bytes& body) {
  Bytes out;
  putU16(out, id);
  // The stored length includes the 6 bytes of id and length, so an empty chunk has length 6.
  putU32(out, uint32_t(6 + body.size()));
  return cat({out, body});
}

Bytes vertexList(const std::vector<Vertex>& vertices) {
  Bytes body;
  putU16(body, uint32_t(vertices.size()));
  for (const Vertex& v : vertices) {
    // Copies the vertex as it lies in memory, which matches the file only where Vertex is three
    // packed little-endian floats.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    body.insert(body.end(), p, p + sizeof(v));
  }
  return chunk(0x4110, body);
}

// Flags are set so that a reader that keeps them shows it.
Bytes faceList(const std::vector<Face>& faces, const Bytes& subChunks = {}) {
  // A record is 8 bytes: three indices and a flag word. Sub-chunks follow the last record inside
  // the same chunk, so a reader finds them by the count, not by the chunk's end.
  Bytes body;
  putU16(body, uint32_t(faces.size()));
  for (const Face& f : faces) {
    putU16(body, f.a);
    putU16(body, f.b);
    putU16(body, f.c);
    putU16(body, 0x0007);
  }
  return chunk(0x4120, cat({body, subChunks}));
}

Bytes named(const char* name, const Bytes& body) {
  // The extra byte is the terminating zero, which separates the name from the chunks behind it.
  Bytes text(name, name + std::strlen(name) + 1);
  return chunk(0x4000, cat({text, body}));
}

Bytes meshObject(const char* name, const std::vector<Vertex>& v, const std::vector<Face>& f) {
  return named(name, chunk(0x4100, cat({vertexList(v), faceList(f)})));
}

// editorBody goes inside the editor chunk; after becomes its neighbour, still within the main
// chunk.
Bytes model(const Bytes& editorBody, const Bytes& after = {}) {
  return chunk(0x4D4D, cat({chunk(0x3D3D, editorBody), after}));
}

// The three bits of i choose x, y and z: i = 5 gives 0.5, 0, -1.25. For i below 4, z is -1.25 * 0,
// a negative zero, which an ordinary comparison could not tell from 0.
std::vector<Vertex> cubeVertices() {
  std::vector<Vertex> v;
  for (int i = 0; i < 8; ++i)
    v.push_back({float(i & 1) - 0.5f, float(i >> 1 & 1), -1.25f * (i >> 2)});
  return v;
}

std::vector<Face> cubeFaces() {
  return {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
          {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
}

const std::vector<Vertex> kQuad = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};

void expectMesh(const Scene& s, const std::vector<Vertex>& v, const std::vector<Face>& f) {
  // A wrong count ends this helper before the loops compare entries that were not read. It returns
  // to the calling test, which goes on.
  ASSERT_EQ(s.vertexCount, v.size());
  ASSERT_EQ(s.faceCount, f.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_TRUE(modelio_test::sameBits(s.Vertices[i].x, v[i].x) &&
                modelio_test::sameBits(s.Vertices[i].y, v[i].y) &&
                modelio_test::sameBits(s.Vertices[i].z, v[i].z))
        << "vertex " << i;
  }
  for (std::size_t i = 0; i < f.size(); ++i) {
    EXPECT_TRUE(modelio_test::sameFace(s.Faces[i], f[i])) << "face " << i;
  }
}

TEST(Read3ds, OneObjectGivesItsVerticesAndFacesWithoutFlags) {
  auto s = makeScene(640, 480);
  // The index 200 is past the vertex count and is kept as stored.
  std::vector<Face> faces = cubeFaces();
  faces[11] = {1, 7, 200};
  const Bytes file = model(meshObject("Cube", cubeVertices(), faces));
  const Result r = read3dsModel(*s, file);
  ASSERT_TRUE(r.ok) << r.error;
  expectMesh(*s, cubeVertices(), faces);
}

TEST(Read3ds, LaterObjectsAreMergedWithTheirIndicesShifted) {
  auto s = makeScene(640, 480);
  const Bytes file = model(cat({meshObject("Cube", cubeVertices(), cubeFaces()),
                                meshObject("Quad", kQuad, {{0, 1, 2}, {0, 2, 3}})}));
  ASSERT_TRUE(read3dsModel(*s, file).ok);
  std::vector<Vertex> v = cubeVertices();
  v.insert(v.end(), kQuad.begin(), kQuad.end());
  std::vector<Face> f = cubeFaces();
  // The cube has 8 vertices, so the quad's {0, 1, 2} and {0, 2, 3} become {8, 9, 10} and {8, 10,
  // 11}.
  f.push_back({8, 9, 10});
  f.push_back({8, 10, 11});
  expectMesh(*s, v, f);
}

// Every chunk the reader does not look for is stepped over: a version chunk
// before the editor data, a camera and a light, face-list sub-chunks, a mesh
// matrix behind the face list, a material block, and keyframer data after
// the editor chunk. The objects around them arrive whole.
TEST(Read3ds, ChunksThatAreNotMeshesAreSteppedOver) {
  auto s = makeScene(640, 480);
  const Bytes camera = named("Camera01", chunk(0x4700, Bytes(32, 0x41)));
  const Bytes light = named("Light01", chunk(0x4600, Bytes(12, 0x10)));
  const Bytes smoothing = chunk(0x4150, Bytes(4 * 12, 0xFF));
  const Bytes material = chunk(0x4130, cat({Bytes{'M', 0}, Bytes{1, 0, 0, 0}}));
  const Bytes cube =
      named("Cube", chunk(0x4100, cat({chunk(0x4160, Bytes(48, 0x40)), vertexList(cubeVertices()),
                                       faceList(cubeFaces(), cat({material, smoothing})),
                                       chunk(0x4160, Bytes(48, 0x40))})));
  const Bytes keyframer = chunk(0xB000, chunk(0xB002, Bytes(20, 0x40)));
  const Bytes file =
      chunk(0x4D4D, cat({chunk(0x0002, Bytes{3, 0, 0, 0}),
                         chunk(0x3D3D, cat({chunk(0xAFFF, Bytes(10, 0)), camera, cube, light,
                                            meshObject("Quad", kQuad, {{0, 1, 2}})})),
                         keyframer}));
  ASSERT_TRUE(read3dsModel(*s, file).ok);
  // 8 + 4 vertices and 12 + 1 faces; the camera and the light add nothing, and the quad's indices
  // are still shifted by 8.
  EXPECT_EQ(s->vertexCount, 12);
  ASSERT_EQ(s->faceCount, 13);
  EXPECT_TRUE(modelio_test::sameFace(s->Faces[12], Face{8, 9, 10}));
}

// Objects that cannot be read whole are skipped and add no counts; the
// objects around them are read.
TEST(Read3ds, ObjectsWithoutCompleteListsAreSkipped) {
  // Byte 6 is the first one behind the chunk header, the low byte of the record count. Changing it
  // makes the count disagree with the chunk's length, which stays as it was.
  Bytes shortVertices = vertexList(kQuad);
  shortVertices[6] = 5;  // claims five records in the room of four
  Bytes shortFaces = faceList({{0, 1, 2}});
  shortFaces[6] = 2;
  const struct {
    const char* what;
    Bytes object;
  } cases[] = {
      {"no face list", named("A", chunk(0x4100, vertexList(kQuad)))},
      {"face list before the vertex list",
       named("B", chunk(0x4100, cat({faceList({{0, 1, 2}}), vertexList(kQuad)})))},
      {"vertex records past their chunk",
       named("C", chunk(0x4100, cat({shortVertices, faceList({{0, 1, 2}})})))},
      {"face records past their chunk",
       named("D", chunk(0x4100, cat({vertexList(kQuad), shortFaces})))},
      {"mesh outside its object",
       cat({named("E", Bytes{}), chunk(0x4100, cat({vertexList(kQuad), faceList({{0, 1, 2}})}))})},
      {"name without its zero byte", chunk(0x4000, Bytes{'N', 'o', 'Z', 'e', 'r', 'o'})},
  };
  for (const auto& c : cases) {
    auto s = makeScene(640, 480);
    const Bytes file = model(cat({c.object, meshObject("Cube", cubeVertices(), cubeFaces())}));
    const Result r = read3dsModel(*s, file);
    ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
    // The cube must come out with unshifted indices; vertices left over from the skipped object
    // would move them.
    expectMesh(*s, cubeVertices(), cubeFaces());
  }
}

// kQuad with one coordinate replaced.
std::vector<Vertex> withCoordinate(std::vector<Vertex> v, float value) {
  v[2].y = value;
  return v;
}

TEST(Read3ds, RefusedFilesLeaveTheMeshAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 40,000 fits the 16-bit count of one object, but two such objects come to 80,000. The limit has
  // to be applied to the running total, in a type wider than 16 bits.
  const std::vector<Vertex> many(40000, Vertex{1, 2, 3});
  const std::vector<Face> manyFaces(40000, Face{0, 1, 2});
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"shorter than a header", {0x4D, 0x4D, 0x06, 0}},
      {"not a main chunk", chunk(0x4D4C, chunk(0x3D3D, {}))},
      {"no editor chunk", chunk(0x4D4D, chunk(0xB000, meshObject("Cube", kQuad, {{0, 1, 2}})))},
      {"editor chunk behind the main length",
       cat({chunk(0x4D4D, {}), chunk(0x3D3D, meshObject("Cube", kQuad, {{0, 1, 2}}))})},
      {"main length below a header", cat({Bytes{0x4D, 0x4D, 5, 0, 0, 0}, chunk(0x3D3D, {})})},
      {"editor chunk with a length of 0", chunk(0x4D4D, Bytes(6, 0))},
      {"more than 65535 vertices",
       model(cat({meshObject("A", many, {}), meshObject("B", many, {})}))},
      {"more than 65535 faces",
       model(cat({meshObject("A", kQuad, manyFaces), meshObject("B", kQuad, manyFaces)}))},
      // Nothing that could be shown.
      {"empty lists", model(meshObject("Empty", {}, {}))},
      {"vertices without faces", model(meshObject("Points", kQuad, {}))},
      {"an editor chunk without objects", model({})},
      {"only an object without a mesh", model(named("Camera", chunk(0x4700, Bytes(32, 0))))},
      {"a NaN coordinate", model(meshObject("N", withCoordinate(kQuad, nan), {{0, 1, 2}}))},
      {"an infinite coordinate",
       model(cat({meshObject("Cube", cubeVertices(), cubeFaces()),
                  meshObject("I", withCoordinate(kQuad, -inf), {{0, 1, 2}})}))},
  };
  for (const auto& c : cases) {
    auto s = makeScene(640, 480);
    // Puts a real mesh into the scene, so that a partial overwrite by the refused file shows
    // against the snapshot.
    loadBuiltInObject(*s);
    const MeshSnapshot before(*s);
    const Result r = read3dsModel(*s, c.file);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    EXPECT_TRUE(before.sameAs(*s)) << c.what;
  }
}

// A file cut anywhere inside its editor data is refused (the editor chunk
// reaches past the image); cut inside the keyframer data it still gives the
// whole mesh, as a broken chunk only ends the walk.
TEST(Read3ds, TruncatedFilesAreRefusedOrKeepWhatArrivedWhole) {
  const Bytes editor = chunk(0x3D3D, cat({meshObject("Cube", cubeVertices(), cubeFaces()),
                                          meshObject("Quad", kQuad, {{0, 1, 2}})}));
  const Bytes file = chunk(0x4D4D, cat({editor, chunk(0xB000, Bytes(40, 0x22))}));
  // The main chunk's header takes 6 bytes and the editor chunk follows directly, so from this size
  // on the editor data is complete.
  const std::size_t editorEnd = 6 + editor.size();
  // Tries each length from 0 to one byte short. The main chunk's stored length then reaches past
  // the image, which alone is no ground for refusal.
  for (std::size_t size = 0; size < file.size(); ++size) {
    auto s = makeScene(640, 480);
    loadBuiltInObject(*s);
    const MeshSnapshot before(*s);
    // Passes a view of the first size bytes; nothing is copied, so file has to outlive the call.
    const Result r = read3dsModel(*s, std::span(file.data(), size));
    if (size < editorEnd) {
      EXPECT_FALSE(r.ok) << size;
      EXPECT_TRUE(before.sameAs(*s)) << size;
    } else {
      ASSERT_TRUE(r.ok) << size;
      EXPECT_EQ(s->vertexCount, 12) << size;
      EXPECT_EQ(s->faceCount, 13) << size;
    }
  }
}

TEST(Read3ds, BrokenChunkLengthsEndTheWalkAndKeepEarlierObjects) {
  const Bytes cube = meshObject("Cube", cubeVertices(), cubeFaces());
  const Bytes quad = meshObject("Quad", kQuad, {{0, 1, 2}});
  Bytes zeroLength = chunk(0x1234, {});
  // Clears the low byte of the length, turning 6 into 0. A walk that added this to its position
  // would stay on the same chunk for ever.
  zeroLength[2] = 0;
  Bytes pastImage = chunk(0x1234, {});
  // Makes the length 65,535, far past the end of this small image.
  pastImage[2] = 0xFF;
  pastImage[3] = 0xFF;
  for (const Bytes& broken : {zeroLength, pastImage}) {
    auto s = makeScene(640, 480);
    ASSERT_TRUE(read3dsModel(*s, model(cat({cube, broken, quad}))).ok);
    // Only the cube counts: the start of the quad cannot be found once a length is unusable.
    EXPECT_EQ(s->vertexCount, 8);
    EXPECT_EQ(s->faceCount, 12);
  }
  // The main chunk's length ends the data even when more follows it.
  Bytes file = model(cat({cube, quad}));
  // 12 is the main and the editor header, 6 bytes each, so the main chunk now ends right behind
  // the cube. The editor chunk's own length still covers the quad, and the shorter outer length
  // wins.
  const uint32_t mainLength = uint32_t(12 + cube.size());
  // The length field follows the two id bytes and is copied in the machine's byte order, which has
  // to be little-endian to match the file.
  std::memcpy(file.data() + 2, &mainLength, 4);
  auto s = makeScene(640, 480);
  ASSERT_TRUE(read3dsModel(*s, file).ok);
  EXPECT_EQ(s->vertexCount, 8);
}

}  // namespace
}  // namespace orlesk
