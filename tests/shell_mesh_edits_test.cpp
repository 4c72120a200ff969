// Keys D and T through the window procedure and the headless script: each
// edit is followed by the whole mesh rebuild.
#include <gtest/gtest.h>

#include <cstring>

#include "maps/textures.h"
#include "modelio/modelio.h"
#include "scene/mesh_edits.h"
#include "scene/prepare.h"
#include "shell/script.h"
#include "shell_test_app.h"

namespace orlesk::shell {
namespace {

// Compares the raw bytes, which is stricter than comparing floats, as 0 and -0 differ. Both tables
// must have the same element layout and hold at least count entries.
template <class Table, class Other>
bool samePrefix(const Table& a, const Other& b, std::size_t count) {
  return std::memcmp(a.data(), b.data(), count * sizeof a[0]) == 0;
}

void rebuild(Scene& s) {
  prepareMesh(s);
  generateTexCoords(s);
}

TEST(MeshEditKeys, ScriptedPressesCombineOnTheTetrahedron) {
  std::vector<ScriptLine> lines;
  // Two F2 presses select the tetrahedron and two F7 presses the white texture. The last four
  // lines are T, D, T, D, since a lower-case t is the same key and 0x44 is the code of D.
  const Result parsed =
      parseScript("key F2\nkey F2\nkey F7\nkey F7\nkey T\nkey D\nkey t\nkey 0x44\n", lines);
  ASSERT_TRUE(parsed) << parsed.error;
  HeadlessPlatform platform(std::move(lines));
  LabelRenderer label;
  App app(platform, label);
  StartOptions options;
  options.screenWidth = 640;
  options.screenHeight = 480;
  options.seed = 3;
  options.modelPath = std::string(ORLESK_SOURCE_DIR) + "/samples/cube.3ds";
  // An empty optional means that start-up went well and run may follow.
  ASSERT_FALSE(app.startUp(options).has_value());
  ASSERT_EQ(app.run(), 0);

  // The same steps taken by hand on a store of its own.
  auto expected = makeScene(640, 480);
  loadBuiltInTetrahedron(*expected);
  rebuild(*expected);
  // The displacement depends on the texture, so the store filled by hand needs the same white one.
  fillTextureWhite(*expected);
  // Each round stands for one T and one D. The rebuild between them matters because the
  // displacement follows the vertex normals, which must belong to the subdivided mesh.
  for (int press = 0; press < 2; ++press) {
    subdivideMesh(*expected);
    rebuild(*expected);
    displaceVertices(*expected);
    rebuild(*expected);
  }
  const Scene& s = app.scene();
  // T adds a vertex on each edge and makes four faces of one. The tetrahedron's 4 vertices and 6
  // edges give 10 vertices and 24 edges, then 10 + 24 = 34, while the faces go from 4 to 16 to 64.
  ASSERT_EQ(s.vertexCount, 34);
  ASSERT_EQ(s.faceCount, 64);
  EXPECT_TRUE(samePrefix(s.Vertices, expected->Vertices, 34));
  EXPECT_TRUE(samePrefix(s.Faces, expected->Faces, 64));
  EXPECT_TRUE(samePrefix(s.FaceNormals, expected->FaceNormals, 64));
  EXPECT_TRUE(samePrefix(s.VertexNormals, expected->VertexNormals, 34));
  EXPECT_TRUE(samePrefix(s.TexCoords, expected->TexCoords, 34));
}

using MeshEditCommands = AppCommands;

TEST_F(MeshEditCommands, TUpToAndPastTheVertexLimit) {
  key(vk::F2);  // the built-in object
  key('T');
  EXPECT_EQ(s().faceCount, 4 * 109);
  key(vk::F2);  // the tetrahedron
  // A closed mesh of F triangles has 3F / 2 edges, so after six presses there are 16384 faces and
  // 24576 edges. A seventh would need 8194 + 24576 = 32770 vertices.
  const int vertices[] = {10, 34, 130, 514, 2050, 8194};
  for (int v : vertices) {
    key('T');
    EXPECT_EQ(s().vertexCount, v);
  }
  ASSERT_EQ(s().faceCount, 16384);
  const auto faces = s().Faces;
  key('T');  // 8194 vertices: past the limit, the mesh stays as it is
  EXPECT_EQ(s().vertexCount, 8194);
  EXPECT_EQ(s().faceCount, 16384);
  EXPECT_TRUE(samePrefix(s().Faces, faces, 16384));
}

TEST_F(MeshEditCommands, DTwiceDisplacesAlongTheRecomputedNormals) {
  key(vk::F7);
  key(vk::F7);  // the white texture: every vertex moves by 765 / 5800
  ASSERT_EQ(s().textureKind, 2);
  const float k = 765.0f / 5800.0f;
  for (int press = 0; press < 2; ++press) {
    // Computed before the key press, from the vertices and normals that the press will replace. In
    // the second round these are the normals of the mesh already displaced once.
    std::vector<Vertex> expected(s().Vertices.begin(), s().Vertices.begin() + s().vertexCount);
    for (std::size_t v = 0; v < expected.size(); ++v) {
      const Vector& n = s().VertexNormals[v];
      expected[v] = {expected[v].x + k * n.x, expected[v].y + k * n.y, expected[v].z + k * n.z};
    }
    // The rebuild after an edit fits the mesh to unit size again, so the expected vertices need
    // the same step before the byte comparison.
    fitToUnit(expected.data(), expected.size());
    key('D');
    ASSERT_TRUE(samePrefix(s().Vertices, expected, expected.size())) << "press " << press;
  }
}

TEST_F(MeshEditCommands, EditsActOnTheProfileSources) {
  for (int i = 0; i < 3; ++i) key(vk::F2);
  ASSERT_EQ(s().MeshSource, MeshSource::Revolved);
  const uint16_t faces = s().faceCount;
  key('T');
  key('D');
  // Only T changes the number of faces, so the D press after it must leave the fourfold count
  // alone.
  EXPECT_EQ(s().faceCount, 4 * faces);
}

}  // namespace
}  // namespace orlesk::shell
