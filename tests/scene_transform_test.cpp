#include <gtest/gtest.h>

#include <cstring>

#include "scene/prepare.h"
#include "scene/transform.h"

namespace orlesk {
namespace {

Vector apply(const RotationMatrix& m, Vector v) {
  Vector out;
  transformVectors(m, &v, &out, 1);
  return out;
}

void expectNear(const Vector& a, const Vector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-6);
  EXPECT_NEAR(a.y, b.y, 1e-6);
  EXPECT_NEAR(a.z, b.z, 1e-6);
}

TEST(Transform, QuarterTurnsAboutEachAxis) {
  const RotationMatrix identity = rotationFromAngles(0, 0, 0);
  EXPECT_EQ(identity, (RotationMatrix{1, 0, -0.0f, 0, 1, 0, 0, 0, 1}));
  expectNear(apply(rotationFromAngles(0, 0, 64), {1, 0, 0}), {0, 1, 0});
  expectNear(apply(rotationFromAngles(64, 0, 0), {0, 1, 0}), {0, 0, 1});
  expectNear(apply(rotationFromAngles(0, 64, 0), {0, 0, 1}), {1, 0, 0});
}

TEST(Transform, InPlaceEqualsSeparateAndZeroCountDoesNothing) {
  const RotationMatrix m = rotationFromAngles(17, 200, 45);
  Vector a[3] = {{1, 2, 3}, {-0.5f, 0.25f, 8}, {1e-3f, -7, 0}};
  Vector b[3];
  transformVectors(m, a, b, 3);
  transformVectors(m, a, a, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&a[i], &b[i], 12), 0);
  Vector untouched{9, 9, 9};
  transformVectors(m, a, &untouched, 0);
  EXPECT_EQ(untouched.x, 9);
}

TEST(Transform, NormaliseAndCross) {
  Vector zero{0, 0, 0};
  normaliseVector(zero);
  EXPECT_EQ(zero.x, 0);
  Vector v{3, 0, 4};
  normaliseVector(v);
  EXPECT_EQ(v.x, 0.6f);
  EXPECT_EQ(v.z, 0.8f);
  const Vector c = crossProduct({1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(c.z, 1.0f);
  EXPECT_EQ(dotProduct({1, 2, 3}, {4, 5, 6}), 32.0L);
}

TEST(Fit, CentresAndScalesByTheLargestHalfExtent) {
  // A flat mesh: z collapses to 0 and the larger in-plane half-extent becomes 1.
  Vertex v[3] = {{10, 20, 5}, {30, 20, 5}, {10, 25, 5}};
  fitToUnit(v, 3);
  EXPECT_EQ(v[0].x, -1.0f);
  EXPECT_EQ(v[1].x, 1.0f);
  EXPECT_EQ(v[0].y, -0.25f);
  EXPECT_EQ(v[2].y, 0.25f);
  EXPECT_EQ(v[0].z, 0.0f);
  // A mesh that is already fitted stays as it is.
  Vertex unit[2] = {{-1, -0.5f, 0}, {1, 0.5f, 0}};
  fitToUnit(unit, 2);
  EXPECT_EQ(unit[1].x, 1.0f);
  EXPECT_EQ(unit[1].y, 0.5f);
  // All vertices in one place: centred on the origin, finite.
  Vertex same[2] = {{4, 4, 4}, {4, 4, 4}};
  fitToUnit(same, 2);
  EXPECT_EQ(same[1].x, 0.0f);
  fitToUnit(same, 0);
}

class Normals : public ::testing::Test {
 protected:
  std::unique_ptr<Scene> s = makeScene(640, 480);
  void mesh(std::initializer_list<Vertex> v, std::initializer_list<Face> f) {
    s->vertexCount = uint16_t(v.size());
    s->faceCount = uint16_t(f.size());
    std::copy(v.begin(), v.end(), s->Vertices.begin());
    std::copy(f.begin(), f.end(), s->Faces.begin());
    computeFaceNormals(*s);
    computeVertexNormals(*s);
  }
};

TEST_F(Normals, CubeCornerAveragesFacesUnweighted) {
  // Two triangles of the +x side and one each of +y and +z meet at vertex 0.
  mesh({{0, 0, 0}, {0, 0, -1}, {0, -1, -1}, {0, -1, 0}, {-1, 0, 0}},
       {{0, 2, 1}, {0, 3, 2}, {0, 1, 4}, {0, 4, 3}});
  EXPECT_EQ(s->FaceNormals[0].x, 1.0f);
  EXPECT_EQ(s->FaceNormals[2].y, 1.0f);
  EXPECT_EQ(s->FaceNormals[3].z, 1.0f);
  Vector expected{float(2.0L / 4), float(1.0L / 4), float(1.0L / 4)};
  normaliseVector(expected);
  const Vector& n = s->VertexNormals[0];
  EXPECT_EQ(n.x, expected.x);
  EXPECT_EQ(n.y, expected.y);
  EXPECT_EQ(n.z, expected.z);
}

TEST_F(Normals, DegenerateAndOpposedFaces) {
  // Face 0 is degenerate: zero normal, still counted. Faces 1 and 2 are
  // opposed: their shared vertices average to zero.
  mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}, {0, 1, 3}, {1, 0, 3}});
  EXPECT_EQ(s->FaceNormals[0].x, 0.0f);
  EXPECT_EQ(s->FaceNormals[0].z, 0.0f);
  EXPECT_EQ(s->FaceNormals[1].z, 1.0f);
  EXPECT_EQ(s->VertexNormals[3].z, 0.0f);
  EXPECT_EQ(s->VertexNormals[2].z, 0.0f);  // only the degenerate face
  // Vertex 4 belongs to no face and keeps a finite zero normal.
  EXPECT_EQ(s->VertexNormals[4].x, 0.0f);
}

TEST_F(Normals, FaceNamingAVertexTwiceCountsOnce) {
  mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 0, 1}});
  // Vertex 0: face 0 (0,0,1) and face 1 (zero) -> mean (0,0,0.5) -> unit z.
  EXPECT_EQ(s->VertexNormals[0].z, 1.0f);
}

}  // namespace
}  // namespace orlesk
