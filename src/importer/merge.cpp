/*
 * Flattens an imported scene into one indexed triangle mesh, then reduces that mesh until its face
 * and vertex counts fit a limit. The node walk transforms each used corner and passes it to a hash
 * table, which returns the index of an equal earlier position or appends a new one, so corners are
 * shared across meshes too. The reduction works from the finished index and position arrays, and
 * renumbers the vertices of a result before counting them. Both steps build their result aside and
 * move it into the caller's mesh only on success.
 */
#include "importer/merge.h"

#include <assimp/scene.h>
#include <meshoptimizer.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "modelio/import.h"

namespace orlesk::importer {

namespace {

// Positions are welded by their bits, with -0 taken as 0; an open-addressed
// table of indices into the positions keeps this fast for millions of corners.
class Welder {
 public:
  // The vector must start empty and grow only through add, because grow rehashes indices 0 to
  // count_ - 1. Table sizes stay powers of two, as the masks with size - 1 need.
  explicit Welder(std::vector<float>& positions) : positions_(positions) { grow(1024); }

  uint32_t add(float x, float y, float z) {
    // -0 compares equal to 0 but has another bit pattern, so without this the two would hash and
    // compare as different positions.
    if (x == 0) x = 0;
    if (y == 0) y = 0;
    if (z == 0) z = 0;
    // Keeps the table at most half full, so the probe below meets an empty slot and ends: 1024
    // slots take 512 positions, and the next add doubles them first. Growing after the probe would
    // leave `at` pointing into the old layout.
    if ((count_ + 1) * 2 > slots_.size()) grow(slots_.size() * 2);
    std::size_t at = hash(x, y, z) & (slots_.size() - 1);
    for (;; at = (at + 1) & (slots_.size() - 1)) {
      const uint32_t slot = slots_[at];
      if (slot == kEmpty) break;
      const float* p = &positions_[std::size_t(slot) * 3];
      if (same(p[0], x) && same(p[1], y) && same(p[2], z)) return slot;
    }
    const uint32_t index = uint32_t(positions_.size() / 3);
    positions_.insert(positions_.end(), {x, y, z});
    slots_[at] = index;
    ++count_;
    return index;
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  static uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  }
  static bool same(float a, float b) { return bits(a) == bits(b); }
  static std::size_t hash(float x, float y, float z) {
    uint64_t h = bits(x) * 0x9E3779B97F4A7C15ull;
    h ^= (bits(y) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= (bits(z) + 0x165667B19E3779F9ull) * 0x94D049BB133111EBull;
    // The mask keeps only low bits, so the high half is folded into them.
    return std::size_t(h ^ (h >> 29));
  }
  void grow(std::size_t size) {
    slots_.assign(size, kEmpty);
    for (uint32_t i = 0; i < count_; ++i) {
      const float* p = &positions_[std::size_t(i) * 3];
      // Stored positions are already distinct, so rehashing looks for a free slot without
      // comparing.
      std::size_t at = hash(p[0], p[1], p[2]) & (size - 1);
      while (slots_[at] != kEmpty) at = (at + 1) & (size - 1);
      slots_[at] = i;
    }
  }

  std::vector<float>& positions_;
  std::vector<uint32_t> slots_;
  uint32_t count_ = 0;
};

// Drops vertices that no index names and numbers the rest in order of use.
void compact(MergedMesh& mesh) {
  std::vector<uint32_t> remap(mesh.vertexCount(), 0xFFFFFFFF);
  std::vector<float> kept;
  for (uint32_t& i : mesh.indices) {
    if (remap[i] == 0xFFFFFFFF) {
      remap[i] = uint32_t(kept.size() / 3);
      kept.insert(kept.end(), &mesh.positions[std::size_t(i) * 3],
                  &mesh.positions[std::size_t(i) * 3] + 3);
    }
    // Rewrites the index in place: 7, 2, 7 becomes 0, 1, 0.
    i = remap[i];
  }
  mesh.positions = std::move(kept);
}

}  // namespace

bool mergeScene(const aiScene& scene, MergedMesh& out, std::string& why) {
  MergedMesh mesh;
  Welder welder(mesh.positions);
  bool pointsOrLines = false;
  std::vector<uint32_t> remap;
  // An explicit stack: a file's nesting must not decide the helper's stack depth.
  std::vector<std::pair<const aiNode*, aiMatrix4x4>> stack;
  if (scene.mRootNode) stack.emplace_back(scene.mRootNode, scene.mRootNode->mTransformation);
  while (!stack.empty()) {
    // Copied, not referenced: the pop destroys the entry, and pushing children may move the
    // stack's storage.
    const auto [node, transform] = stack.back();
    stack.pop_back();
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
      if (!node->mMeshes || node->mMeshes[m] >= scene.mNumMeshes) continue;
      const aiMesh* source = scene.mMeshes[node->mMeshes[m]];
      if (!source || !source->mVertices) continue;
      // A point cloud may come as vertices without faces.
      if (source->mNumVertices > 0 &&
          (!source->mFaces || source->mNumFaces == 0 ||
           (source->mPrimitiveTypes & (aiPrimitiveType_POINT | aiPrimitiveType_LINE)) != 0))
        pointsOrLines = true;
      if (!source->mFaces) continue;
      // Reset for each use of a mesh, since another node's transform gives the same vertex another
      // position.
      remap.assign(source->mNumVertices, 0xFFFFFFFF);
      for (unsigned f = 0; f < source->mNumFaces; ++f) {
        const aiFace& face = source->mFaces[f];
        if (face.mNumIndices != 3 || !face.mIndices) {
          if (face.mNumIndices == 1 || face.mNumIndices == 2) pointsOrLines = true;
          continue;
        }
        uint32_t corner[3];
        bool inside = true;
        for (int c = 0; c < 3 && inside; ++c) {
          const unsigned v = face.mIndices[c];
          if (v >= source->mNumVertices) {
            inside = false;
            break;
          }
          // Transformed and checked at first use, so a non-finite vertex that no triangle reaches
          // does not refuse the file.
          if (remap[v] == 0xFFFFFFFF) {
            const aiVector3D p = transform * source->mVertices[v];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
              why = "it holds a coordinate that is not a finite number";
              return false;
            }
            remap[v] = welder.add(p.x, p.y, p.z);
          }
          corner[c] = remap[v];
        }
        // One index out of range drops the whole face, and the walk goes on.
        if (inside) mesh.indices.insert(mesh.indices.end(), corner, corner + 3);
      }
    }
    // Pushed in reverse, so the first child is walked first.
    for (unsigned c = node->mNumChildren; c-- > 0;) {
      const aiNode* child = node->mChildren ? node->mChildren[c] : nullptr;
      if (child) stack.emplace_back(child, transform * child->mTransformation);
    }
  }
  if (mesh.indices.empty()) {
    why = pointsOrLines ? "it holds points and lines but no triangles" : "it holds no triangles";
    return false;
  }
  out = std::move(mesh);
  return true;
}

bool simplifyToFit(MergedMesh& mesh, bool simplify, std::string& why, uint32_t limit) {
  const std::size_t faces = mesh.faceCount(), vertices = mesh.vertexCount();
  if (faces <= limit && vertices <= limit) return true;
  if (!simplify) {
    why = "it holds " + withThousands(faces) + " faces and " + withThousands(vertices) +
          " vertices, more than the " + withThousands(limit) +
          " of either that the program holds, and --no-simplify forbids simplifying it";
    return false;
  }
  // Sized for the full input, since the simplifier may write up to that many indices before it
  // reaches the target.
  std::vector<uint32_t> result(mesh.indices.size());
  std::size_t targetFaces = limit;
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Counted in indices: 65535 faces give 196605. Each attempt starts again from the full mesh,
    // not from the last result.
    const std::size_t target = targetFaces * 3;
    // The error bound allows anything: the count is what must be reached.
    std::size_t n = meshopt_simplify(result.data(), mesh.indices.data(), mesh.indices.size(),
                                     mesh.positions.data(), vertices, 12, target, 1.0f, 0, nullptr);
    // The first simplifier preserves topology and may stop above the target; the sloppy one is
    // free to merge across it.
    if (n > target)
      n = meshopt_simplifySloppy(result.data(), mesh.indices.data(), mesh.indices.size(),
                                 mesh.positions.data(), vertices, 12, target, 1.0f, nullptr);
    if (n > 0 && n <= target) {
      MergedMesh fitted;
      fitted.positions = mesh.positions;
      fitted.indices.assign(result.begin(), result.begin() + std::ptrdiff_t(n));
      compact(fitted);
      // With a limit of 65535, a first result of 131070 vertices lowers the next target to 32112
      // faces: half, less a 2% margin.
      if (fitted.vertexCount() <= limit) {
        fitted.facesBefore = uint32_t(faces);
        mesh = std::move(fitted);
        return true;
      }
      // Too many vertices still (many separate parts): aim lower in proportion.
      targetFaces = std::max<std::size_t>(
          1, std::size_t(double(targetFaces) * limit / double(fitted.vertexCount()) * 0.98));
    } else {
      // Reached when nothing is left or the target is still exceeded.
      targetFaces = std::max<std::size_t>(1, targetFaces / 2);
    }
  }
  why = "it holds " + withThousands(faces) + " faces and " + withThousands(vertices) +
        " vertices and cannot be simplified to " + withThousands(limit);
  return false;
}

}  // namespace orlesk::importer
