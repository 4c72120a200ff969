// The helper's merge of a scene into one mesh, and its simplification, on
// scenes built by hand so each case shows one rule.
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <tuple>

#include "importer/merge.h"

namespace {

using namespace orlesk::importer;

// A mesh of the given positions and faces (of any number of corners).
aiMesh* makeMesh(const std::vector<aiVector3D>& positions,
                 const std::vector<std::vector<unsigned>>& faces) {
  auto* mesh = new aiMesh;
  mesh->mNumVertices = unsigned(positions.size());
  mesh->mVertices = new aiVector3D[positions.size()];
  std::copy(positions.begin(), positions.end(), mesh->mVertices);
  mesh->mNumFaces = unsigned(faces.size());
  mesh->mFaces = new aiFace[faces.size()];
  for (std::size_t f = 0; f < faces.size(); ++f) {
    mesh->mFaces[f].mNumIndices = unsigned(faces[f].size());
    mesh->mFaces[f].mIndices = new unsigned[faces[f].size()];
    std::copy(faces[f].begin(), faces[f].end(), mesh->mFaces[f].mIndices);
    mesh->mPrimitiveTypes |= faces[f].size() == 1   ? aiPrimitiveType_POINT
                             : faces[f].size() == 2 ? aiPrimitiveType_LINE
                                                    : aiPrimitiveType_TRIANGLE;
  }
  return mesh;
}

aiNode* makeNode(std::vector<unsigned> meshes, aiMatrix4x4 transform = {}) {
  auto* node = new aiNode;
  node->mTransformation = transform;
  node->mNumMeshes = unsigned(meshes.size());
  node->mMeshes = new unsigned[meshes.size()];
  std::copy(meshes.begin(), meshes.end(), node->mMeshes);
  return node;
}

std::unique_ptr<aiScene> makeScene(std::vector<aiMesh*> meshes, aiNode* root) {
  auto scene = std::make_unique<aiScene>();
  scene->mNumMeshes = unsigned(meshes.size());
  scene->mMeshes = new aiMesh*[meshes.size()];
  std::copy(meshes.begin(), meshes.end(), scene->mMeshes);
  scene->mRootNode = root;
  return scene;
}

aiMatrix4x4 translation(float x, float y, float z) {
  aiMatrix4x4 m;
  aiMatrix4x4::Translation({x, y, z}, m);
  return m;
}

aiVector3D at(const MergedMesh& m, std::size_t corner) {
  const float* p = &m.positions[std::size_t(m.indices[corner]) * 3];
  return {p[0], p[1], p[2]};
}

// A cube as a file splits it for its face normals: four corners of its own
// per face, 24 vertices, each face a quad.
aiMesh* splitCube() {
  std::vector<aiVector3D> positions;
  std::vector<std::vector<unsigned>> faces;
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {-1.0f, 1.0f}) {
      const unsigned first = unsigned(positions.size());
      for (auto [u, v] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        float p[3];
        p[axis] = side;
        p[(axis + 1) % 3] = float(u);
        p[(axis + 2) % 3] = float(v);
        positions.push_back({p[0], p[1], p[2]});
      }
      faces.push_back({first, first + 1, first + 2});
      faces.push_back({first, first + 2, first + 3});
    }
  return makeMesh(positions, faces);
}

TEST(MergeScene, ACubeSplitForItsNormalsBecomesEightCorners) {
  auto scene = makeScene({splitCube()}, makeNode({0}));
  MergedMesh mesh;
  std::string why;
  ASSERT_TRUE(mergeScene(*scene, mesh, why)) << why;
  EXPECT_EQ(mesh.vertexCount(), 8u);
  EXPECT_EQ(mesh.faceCount(), 12u);
}

TEST(MergeScene, InstancesAreTransformedAndConcatenatedInSceneOrder) {
  // Root (moved +10 in x) holds mesh 1 and two children that both use mesh 0,
  // one moved +1 in y, one +2: the root's own mesh first, then the children
  // in order, every transform applied on top of its parent's.
  aiNode* root = makeNode({1}, translation(10, 0, 0));
  root->addChildren(
      2,
      std::array{makeNode({0}, translation(0, 1, 0)), makeNode({0}, translation(0, 2, 0))}.data());
  auto scene = makeScene({makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}}),
                          makeMesh({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, {{0, 1, 2}})},
                         root);
  MergedMesh mesh;
  std::string why;
  ASSERT_TRUE(mergeScene(*scene, mesh, why)) << why;
  ASSERT_EQ(mesh.faceCount(), 3u);
  EXPECT_EQ(mesh.vertexCount(), 9u);
  EXPECT_EQ(at(mesh, 0), aiVector3D(10, 0, 5));
  EXPECT_EQ(at(mesh, 3), aiVector3D(10, 1, 0));
  EXPECT_EQ(at(mesh, 7), aiVector3D(11, 2, 0));
}

TEST(MergeScene, OnlyTrianglesAndTheVerticesTheyUseAreKept) {
  // A quad (two triangles), a line and a point; vertex 5 is used by none, and
  // vertex 4 only by the line. -0 and 0 are one position.
  auto scene = makeScene(
      {makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-0.0f, 1, 0}, {7, 7, 7}, {9, 9, 9}, {0, 1, 0}},
                {{0, 1, 2, 3}, {3, 4}, {4}, {0, 2, 3}, {0, 2, 6}})},
      makeNode({0}));
  // The importer triangulates before the merge; a quad left over is not a triangle.
  MergedMesh mesh;
  std::string why;
  ASSERT_TRUE(mergeScene(*scene, mesh, why)) << why;
  EXPECT_EQ(mesh.faceCount(), 2u);
  EXPECT_EQ(mesh.vertexCount(), 3u);
  EXPECT_EQ(mesh.indices[2], mesh.indices[5]);
  EXPECT_EQ(at(mesh, 2), aiVector3D(0, 1, 0));
}

TEST(MergeScene, NoTriangleOrABadCoordinateIsRefused) {
  const float inf = INFINITY;
  const struct {
    const char* what;
    std::vector<aiVector3D> positions;
    std::vector<std::vector<unsigned>> faces;
    const char* said;
  } cases[] = {
      {"points", {{0, 0, 0}, {1, 1, 1}}, {{0}, {1}}, "it holds points and lines but no triangles"},
      {"lines", {{0, 0, 0}, {1, 1, 1}}, {{0, 1}}, "it holds points and lines but no triangles"},
      {"nothing", {}, {}, "it holds no triangles"},
      {"index past the mesh", {{0, 0, 0}}, {{0, 0, 1}}, "it holds no triangles"},
      {"infinity", {{0, 0, 0}, {inf, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, "not a finite number"},
  };
  for (const auto& c : cases) {
    auto scene = makeScene({makeMesh(c.positions, c.faces)}, makeNode({0}));
    MergedMesh mesh;
    std::string why;
    EXPECT_FALSE(mergeScene(*scene, mesh, why)) << c.what;
    EXPECT_NE(why.find(c.said), std::string::npos) << c.what << ": " << why;
  }
  // A node naming a mesh the scene does not have is passed over.
  auto scene = makeScene({splitCube()}, makeNode({3, 0}));
  MergedMesh mesh;
  std::string why;
  EXPECT_TRUE(mergeScene(*scene, mesh, why)) << why;
}

// A w x h grid of squares, optionally as separate triangles.
MergedMesh grid(unsigned w, unsigned h, bool separate = false) {
  MergedMesh m;
  auto vertex = [&](unsigned x, unsigned y) {
    m.positions.insert(m.positions.end(), {float(x), float(y), float((x * 7 + y * 13) % 5) * 0.1f});
    return uint32_t(m.positions.size() / 3 - 1);
  };
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      if (separate) {
        m.indices.insert(m.indices.end(), {vertex(x, y), vertex(x + 1, y), vertex(x + 1, y + 1)});
        continue;
      }
      const uint32_t a = y * (w + 1) + x;
      m.indices.insert(m.indices.end(), {a, a + 1, a + w + 2, a, a + w + 2, a + w + 1});
    }
  if (!separate)
    for (unsigned y = 0; y <= h; ++y)
      for (unsigned x = 0; x <= w; ++x) vertex(x, y);
  return m;
}

TEST(SimplifyToFit, AMeshOverTheLimitFitsAfterwards) {
  const struct {
    const char* what;
    MergedMesh mesh;
  } cases[] = {
      {"faces over", grid(40, 30)},              // 2400 faces, 1271 vertices
      {"vertices over", grid(40, 30, true)},     // 1200 faces, 3600 vertices
      {"many small parts", grid(60, 40, true)},  // needs the coarser simplifier
  };
  for (auto c : cases) {
    const std::size_t before = c.mesh.faceCount();
    std::string why;
    ASSERT_TRUE(simplifyToFit(c.mesh, true, why, 1000)) << c.what << ": " << why;
    EXPECT_LE(c.mesh.faceCount(), 1000u) << c.what;
    EXPECT_LE(c.mesh.vertexCount(), 1000u) << c.what;
    EXPECT_GT(c.mesh.faceCount(), 0u) << c.what;
    EXPECT_EQ(c.mesh.facesBefore, before) << c.what;
    std::set<uint32_t> used(c.mesh.indices.begin(), c.mesh.indices.end());
    EXPECT_EQ(used.size(), c.mesh.vertexCount()) << c.what << ": every vertex is used";
    EXPECT_EQ(*used.rbegin(), c.mesh.vertexCount() - 1) << c.what;
  }
}

TEST(SimplifyToFit, AMeshAtTheLimitIsLeftAndNoSimplifyRefuses) {
  MergedMesh fits = grid(20, 25);  // 1000 faces, 546 vertices
  const MergedMesh before = fits;
  std::string why;
  EXPECT_TRUE(simplifyToFit(fits, false, why, 1000));
  EXPECT_EQ(fits.indices, before.indices);
  EXPECT_EQ(fits.positions, before.positions);
  EXPECT_EQ(fits.facesBefore, 0u);

  MergedMesh over = grid(20, 26);  // 1040 faces
  EXPECT_FALSE(simplifyToFit(over, false, why, 1000));
  EXPECT_EQ(why,
            "it holds 1,040 faces and 567 vertices, more than the 1,000 of either that the program "
            "holds, and --no-simplify forbids simplifying it");
  EXPECT_EQ(over.faceCount(), 1040u);
}

}  // namespace
