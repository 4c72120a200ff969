// Displacement and subdivision of the store's mesh, and the vertex-normal pass
// that the rebuild after them runs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "maps/textures.h"
#include "modelio/modelio.h"
#include "scene/mesh_edits.h"
#include "scene/prepare.h"
#include "scene/transform.h"

namespace orlesk {
namespace {

// Compares representations, not values: 0.0f and -0.0f differ here although == calls them equal,
// and two NaNs with the same bits match.
bool sameBits(const Vertex& a, const Vertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameFace(const Face& a, const Face& b) { return a.a == b.a && a.b == b.b && a.c == b.c; }

// Subdivision with the edge table searched linearly, as plainly as it can be
// written: the hashed table must give exactly this mesh.
void subdivideByLinearSearch(Scene& s) {
  // Only the vertex limit is checked here. Callers keep faceCount at 16,383 or less, since four
  // times as many faces have to fit the 16-bit count written at the end.
  if (s.vertexCount > 6500) return;
  struct Entry {
    uint16_t p, q, m;
  };
  std::vector<Entry> edges;
  std::vector<Face> faces;
  uint16_t next = s.vertexCount;
  // Returns the number of the edge's midpoint, matching either direction. An unknown edge appends
  // a vertex computed from p towards q, so the direction of the first meeting decides how the
  // result rounds, and later faces reuse it.
  const auto midpoint = [&](uint16_t p, uint16_t q) {
    for (const Entry& e : edges)
      if ((e.p == p && e.q == q) || (e.p == q && e.q == p)) return e.m;
    const Vertex a = s.Vertices[p], b = s.Vertices[q];
    s.Vertices[next] = {a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2, a.z + (b.z - a.z) / 2};
    edges.push_back({p, q, next});
    return next++;
  };
  for (std::size_t f = 0; f < s.faceCount; ++f) {
    const Face t = s.Faces[f];
    // Declarators are evaluated left to right, so a face numbers its new vertices in the order ab,
    // bc, ac. Another order would renumber the mesh and break the comparison.
    const uint16_t mab = midpoint(t.a, t.b), mbc = midpoint(t.b, t.c), mac = midpoint(t.a, t.c);
    // Three corner triangles and the middle one, each wound like the source face. They are
    // gathered apart because the loop still reads s.Faces, where four results per face would
    // overwrite faces not yet visited.
    faces.insert(faces.end(), {{mac, t.a, mab}, {mbc, mab, t.b}, {mac, mab, mbc}, {mbc, t.c, mac}});
  }
  std::copy(faces.begin(), faces.end(), s.Faces.begin());
  s.faceCount = uint16_t(faces.size());
  s.vertexCount = next;
}

void expectSameMesh(const Scene& a, const Scene& b) {
  ASSERT_EQ(a.vertexCount, b.vertexCount);
  ASSERT_EQ(a.faceCount, b.faceCount);
  for (std::size_t v = 0; v < a.vertexCount; ++v)
    ASSERT_TRUE(sameBits(a.Vertices[v], b.Vertices[v])) << "vertex " << v;
  for (std::size_t f = 0; f < a.faceCount; ++f)
    ASSERT_TRUE(sameFace(a.Faces[f], b.Faces[f])) << "face " << f;
}

class MeshEdits : public ::testing::Test {
 protected:
  std::unique_ptr<Scene> s = makeScene(640, 480);
  // Overwrites the counts and the front of both arrays; entries past the counts keep their old
  // contents. Normals and texture coordinates are not derived, so a test that displaces such a
  // mesh sets them itself.
  void mesh(const std::vector<Vertex>& v, const std::vector<Face>& f) {
    s->vertexCount = uint16_t(v.size());
    s->faceCount = uint16_t(f.size());
    std::copy(v.begin(), v.end(), s->Vertices.begin());
    std::copy(f.begin(), f.end(), s->Faces.begin());
  }
  void rebuild() {
    prepareMesh(*s);
    generateTexCoords(*s);
  }
};

TEST_F(MeshEdits, TetrahedronSubdividesIntoTenThenThirtyFourVertices) {
  loadBuiltInTetrahedron(*s);
  auto linear = makeScene(640, 480);
  loadBuiltInTetrahedron(*linear);
  // Each pass adds one vertex per edge and turns one face into four: 4 vertices + 6 edges = 10
  // with 16 faces, then 10 + 24 = 34 with 64.
  const int counts[2][2] = {{10, 16}, {34, 64}};
  for (const auto& [vertices, faces] : counts) {
    subdivideMesh(*s);
    subdivideByLinearSearch(*linear);
    EXPECT_EQ(s->vertexCount, vertices);
    EXPECT_EQ(s->faceCount, faces);
    expectSameMesh(*s, *linear);
  }
}

TEST_F(MeshEdits, FaceLayoutAndNumberingFollowFirstMeeting) {
  // Face 1 meets edge (1, 2) reversed, as (2, 1): it reuses midpoint 5.
  mesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 4}}, {{0, 1, 2}, {2, 1, 3}});
  subdivideMesh(*s);
  ASSERT_EQ(s->vertexCount, 9);
  ASSERT_EQ(s->faceCount, 8);
  // Face 0 creates 4, 5 and 6 on edges (0, 1), (1, 2) and (0, 2). Face 1 reuses 5, then creates 7
  // on (1, 3) and 8 on (2, 3), which makes 4 + 5 = 9 vertices.
  const Face faces[8] = {{6, 0, 4}, {5, 4, 1}, {6, 4, 5}, {5, 2, 6},
                         {8, 2, 5}, {7, 5, 1}, {8, 5, 7}, {7, 3, 8}};
  for (int f = 0; f < 8; ++f) EXPECT_TRUE(sameFace(s->Faces[f], faces[f])) << "face " << f;
  const Vertex midpoints[5] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 1, 2}, {1, 2, 2}};
  for (int m = 0; m < 5; ++m)
    EXPECT_TRUE(sameBits(s->Vertices[4 + m], midpoints[m])) << "vertex " << 4 + m;
}

TEST_F(MeshEdits, DegenerateFaceEntersItsEdgeOnce) {
  // (0, 0, 1): edge (0, 0) gets a midpoint at vertex 0's own place; (0, 1)
  // is met twice, as (b, c) and (a, c), and entered once.
  mesh({{1, 2, 3}, {3, 2, 1}}, {{0, 0, 1}});
  subdivideMesh(*s);
  ASSERT_EQ(s->vertexCount, 4);
  EXPECT_TRUE(sameBits(s->Vertices[2], Vertex{1, 2, 3}));
  EXPECT_TRUE(sameBits(s->Vertices[3], Vertex{2, 2, 2}));
  // With mab = 2 and mbc = mac = 3, the last two faces name vertex 3 twice. They are kept, so a
  // degenerate face yields four like any other.
  const Face faces[4] = {{3, 0, 2}, {3, 2, 0}, {3, 2, 3}, {3, 1, 3}};
  for (int f = 0; f < 4; ++f) EXPECT_TRUE(sameFace(s->Faces[f], faces[f])) << "face " << f;
}

TEST_F(MeshEdits, HashedTableMatchesLinearSearchOnARandomMesh) {
  // Few vertices and many faces: edges recur in both directions, and some
  // faces name a vertex twice.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coordinate(-3, 3);
  std::uniform_int_distribution<int> index(0, 59);
  std::vector<Vertex> v(60);
  for (Vertex& p : v) p = {coordinate(rng), coordinate(rng), coordinate(rng)};
  std::vector<Face> f(500);
  for (Face& t : f) t = {uint16_t(index(rng)), uint16_t(index(rng)), uint16_t(index(rng))};
  f[3] = {5, 5, 9};
  f[4] = {9, 9, 9};
  mesh(v, f);
  auto linear = makeScene(640, 480);
  linear->vertexCount = s->vertexCount;
  linear->faceCount = s->faceCount;
  linear->Vertices = s->Vertices;
  linear->Faces = s->Faces;
  // The second pass splits edges between midpoints as well. 500 faces add at most 1,500 vertices
  // to the 60, so it starts well under the limit of 6,500 and is not refused.
  for (int pass = 0; pass < 2; ++pass) {
    subdivideMesh(*s);
    subdivideByLinearSearch(*linear);
    expectSameMesh(*s, *linear);
  }
}

TEST_F(MeshEdits, VertexLimitAndCountGuards) {
  struct Case {
    int vertices, faces;
    bool subdivided;
  };
  // 16,383 faces become 65,532; 16,384 would make 65,536, past the 16-bit count.
  const Case cases[] = {{6500, 6498, true}, {6501, 6498, false},  {3, 16383, true},
                        {3, 16384, false},  {6500, 16384, false}, {6500, 16383, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vertices << " vertices, " << c.faces << " faces");
    std::vector<Vertex> v(c.vertices);
    for (int i = 0; i < c.vertices; ++i) v[i] = {float(i), float(i % 7), float(i % 3)};
    std::vector<Face> f(c.faces);
    for (int i = 0; i < c.faces; ++i) {
      // The faces form a strip that starts over when the vertices run out, so the repeats add no
      // new edges. 6,500 vertices give at most 6,499 + 6,498 = 12,997 edges, and the resulting
      // 19,497 vertices still fit 16 bits.
      const int k = i % (c.vertices - 2);
      f[i] = {uint16_t(k), uint16_t(k + 1), uint16_t(k + 2)};
    }
    mesh(v, f);
    const auto vertices = s->Vertices;
    const auto faces = s->Faces;
    subdivideMesh(*s);
    if (c.subdivided) {
      EXPECT_EQ(s->faceCount, 4 * c.faces);
      EXPECT_GT(s->vertexCount, c.vertices);
    } else {
      EXPECT_EQ(s->vertexCount, c.vertices);
      EXPECT_EQ(s->faceCount, c.faces);
      // The whole arrays are compared, beyond the counts too, so a refusal that comes only after
      // some midpoints were written is also caught.
      EXPECT_EQ(std::memcmp(vertices.data(), s->Vertices.data(), sizeof vertices), 0);
      EXPECT_EQ(std::memcmp(faces.data(), s->Faces.data(), sizeof faces), 0);
    }
  }
}

TEST_F(MeshEdits, DisplacementFollowsTheTexelBrightness) {
  loadBuiltInTetrahedron(*s);
  rebuild();
  const auto before = s->Vertices;
  fillTextureWhite(*s);
  displaceVertices(*s);
  // White sums to 3 * 255 = 765, so a vertex moves 765 / 5800, about 0.132, along its unit normal.
  // k is a float because a double here could change the last bit, which sameBits compares.
  const float k = 765.0f / 5800.0f;
  for (std::size_t v = 0; v < s->vertexCount; ++v) {
    const Vector& n = s->VertexNormals[v];
    const Vertex expected{before[v].x + k * n.x, before[v].y + k * n.y, before[v].z + k * n.z};
    EXPECT_TRUE(sameBits(s->Vertices[v], expected)) << "vertex " << v;
    const Vector moved = subtractVectors(s->Vertices[v], before[v]);
    EXPECT_NEAR(std::sqrt(double(dotProduct(moved, moved))), 765.0 / 5800.0, 1e-6);
  }
  // Black with the fourth byte set: that byte is not brightness, nothing moves.
  const auto displaced = s->Vertices;
  s->Texture.fill(0xFF000000u);
  displaceVertices(*s);
  EXPECT_EQ(std::memcmp(displaced.data(), s->Vertices.data(), sizeof displaced), 0);
}

TEST_F(MeshEdits, TexelLookupClampsCoordinatesToTheLastTexel) {
  // The texels a coordinate of 512 would reach past the row (or the whole
  // map) are black; the last column and row carry distinct brightnesses.
  mesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {});
  s->Texture.fill(0);
  s->Texture[511 * 512 + 511] = 0x00000064;  // 100
  s->Texture[0 * 512 + 511] = 0x00C80000;    // 200
  s->Texture[511 * 512 + 7] = 0x00001E00;    // 30
  s->Texture[3 * 512 + 511] = 0x00050505;    // 15
  // Each pair is column, then row. Unclamped, {512, 0} would read index 512, the start of row 1;
  // clamped, it reads column 511 of row 0, which holds 200.
  const TexCoord coords[4] = {{512, 512}, {512, 0}, {7, 512}, {65535, 3}};
  const int brightness[4] = {100, 200, 30, 15};
  for (int v = 0; v < 4; ++v) {
    s->TexCoords[v] = coords[v];
    s->VertexNormals[v] = {0, 0, 1};
  }
  displaceVertices(*s);
  for (int v = 0; v < 4; ++v)
    EXPECT_EQ(s->Vertices[v].z, float(brightness[v]) / 5800.0f) << "vertex " << v;
}

TEST(VertexNormals, OnePassMatchesTheScanOfAllFacesPerVertex) {
  // The per-vertex scan, written out: sums in ascending face order, a face
  // that names the vertex more than once counted once.
  const auto scan = [](const Scene& s, std::size_t v) {
    Vector sum{0, 0, 0};
    uint16_t n = 0;
    for (std::size_t f = 0; f < s.faceCount; ++f) {
      const Face& t = s.Faces[f];
      if (t.a == v || t.b == v || t.c == v) {
        sum.x += s.FaceNormals[f].x;
        sum.y += s.FaceNormals[f].y;
        sum.z += s.FaceNormals[f].z;
        ++n;
      }
    }
    // A vertex in no face would otherwise divide 0 by 0 and end up as NaN.
    if (n == 0) return Vector{0, 0, 0};
    const long double d = n;
    Vector out{float(sum.x / d), float(sum.y / d), float(sum.z / d)};
    normaliseVector(out);
    return out;
  };
  auto s = makeScene(640, 480);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coordinate(-1, 1);
  std::uniform_int_distribution<int> index(0, 399);  // vertices 400 to 409 stay unused
  s->vertexCount = 410;
  s->faceCount = 3000;
  for (std::size_t v = 0; v < s->vertexCount; ++v)
    s->Vertices[v] = {coordinate(rng), coordinate(rng), coordinate(rng)};
  for (std::size_t f = 0; f < s->faceCount; ++f)
    s->Faces[f] = {uint16_t(index(rng)), uint16_t(index(rng)), uint16_t(index(rng))};
  // These faces have zero normals, so counting one twice would change only the divisor, which
  // normalising nearly cancels. Comparing bits is what can reveal it.
  s->Faces[10] = {3, 3, 8};
  s->Faces[11] = {8, 3, 8};
  s->Faces[12] = {3, 3, 3};
  computeFaceNormals(*s);
  computeVertexNormals(*s);
  for (std::size_t v = 0; v < s->vertexCount; ++v)
    ASSERT_TRUE(sameBits(s->VertexNormals[v], scan(*s, v))) << "vertex " << v;
}

}  // namespace
}  // namespace orlesk
