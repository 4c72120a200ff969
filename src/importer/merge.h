// The helper's work on a scene the importer has read: one mesh of welded
// positions and triangles, simplified to fit the store when it is too large.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct aiScene;

namespace orlesk::importer {

struct MergedMesh {
  std::vector<float> positions;   // x, y, z per vertex
  std::vector<uint32_t> indices;  // three per triangle
  uint32_t facesBefore = 0;       // set by simplifyToFit when it simplified
  std::size_t vertexCount() const { return positions.size() / 3; }
  std::size_t faceCount() const { return indices.size() / 3; }
};

// Walks the node tree depth first from the root, each node's meshes before
// its children, with the nodes' transforms applied (a mesh used by two nodes
// gives two copies). Only triangles are kept; vertices at the same position
// become one, and vertices no triangle uses are left out. False with `why`
// when no triangle is left or a used coordinate is not finite.
bool mergeScene(const aiScene& scene, MergedMesh& out, std::string& why);

// Leaves a mesh of at most `limit` vertices and faces alone; else simplifies
// it to fit (shape-keeping first, the coarser simplifier when that cannot
// reach the target), or with simplify false refuses it naming both counts.
bool simplifyToFit(MergedMesh& mesh, bool simplify, std::string& why, uint32_t limit = 65535);

}  // namespace orlesk::importer
