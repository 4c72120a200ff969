// The 3DS reader walks the chunk stream flat: it steps over whole chunks by
// their lengths and enters only the chunks it looks for. Every read is
// checked against the image, and every inner search against the chunk that
// encloses it, so no byte sequence can make it read outside the image.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "modelio/modelio.h"

namespace orlesk {

namespace {

constexpr uint16_t kMainChunk = 0x4D4D;
constexpr uint16_t kEditorChunk = 0x3D3D;
constexpr uint16_t kObjectChunk = 0x4000;
constexpr uint16_t kMeshChunk = 0x4100;
constexpr uint16_t kVertexListChunk = 0x4110;
constexpr uint16_t kFaceListChunk = 0x4120;
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kVertexRecordSize = 12;
constexpr std::size_t kFaceRecordSize = 8;
constexpr std::size_t kMaxCount = 65535;

struct Chunk {
  std::size_t start;
  uint16_t id;
  std::size_t end;  // start + length, never past the image
};

class ChunkWalker {
 public:
  explicit ChunkWalker(std::span<const uint8_t> image) : image_(image) {}

  uint16_t u16(std::size_t at) const { return uint16_t(image_[at] | image_[at + 1] << 8); }
  uint32_t u32(std::size_t at) const {
    return uint32_t(image_[at]) | uint32_t(image_[at + 1]) << 8 | uint32_t(image_[at + 2]) << 16 |
           uint32_t(image_[at + 3]) << 24;
  }
  const uint8_t* bytes(std::size_t at) const { return image_.data() + at; }

  // True when a sound chunk header lies in [at, bound); a header that does
  // not fit there simply ends the search. A length below the header size or
  // past the image cannot be stepped over and stops the whole walk.
  bool chunkAt(std::size_t at, std::size_t bound, Chunk& chunk) {
    if (broken_ || at > bound || bound - at < kHeaderSize) return false;
    const uint32_t length = u32(at + 2);
    if (length < kHeaderSize || length > image_.size() - at) {
      broken_ = true;
      return false;
    }
    chunk = {at, u16(at), at + length};
    return true;
  }

  // Steps over chunks from `at` until one with `id` is found. Chunks nest:
  // the found chunk is cut at `bound`, the end of the chunk enclosing it.
  bool find(uint16_t id, std::size_t at, std::size_t bound, Chunk& found) {
    Chunk chunk;
    while (chunkAt(at, bound, chunk)) {
      if (chunk.id == id) {
        found = {chunk.start, chunk.id, std::min(chunk.end, bound)};
        return true;
      }
      at = chunk.end;
    }
    return false;
  }

  bool broken() const { return broken_; }

 private:
  std::span<const uint8_t> image_;
  bool broken_ = false;
};

struct MeshScratch {
  std::vector<Vertex> vertices;
  std::vector<Face> faces;
};

enum class ObjectRead { kTaken, kSkipped, kTooManyVertices, kTooManyFaces, kNotFinite };

// Reads the named object `object`. Everything is checked before anything is
// appended; a taken object adds its vertices and faces (indices shifted by
// the vertices before it) and sets `resume` behind its last face record.
ObjectRead readObject(ChunkWalker& walker, const Chunk& object, MeshScratch& mesh,
                      std::size_t& resume) {
  const std::size_t nameStart = object.start + kHeaderSize;
  if (nameStart >= object.end) return ObjectRead::kSkipped;
  const void* zero = std::memchr(walker.bytes(nameStart), 0, object.end - nameStart);
  if (zero == nullptr) return ObjectRead::kSkipped;
  const std::size_t afterName =
      std::size_t(static_cast<const uint8_t*>(zero) - walker.bytes(0)) + 1;

  // Lights and cameras have no triangle mesh.
  Chunk meshChunk, vertexList, faceList;
  if (!walker.find(kMeshChunk, afterName, object.end, meshChunk)) return ObjectRead::kSkipped;
  if (!walker.find(kVertexListChunk, meshChunk.start + kHeaderSize, meshChunk.end, vertexList)) {
    return ObjectRead::kSkipped;
  }
  if (vertexList.end - vertexList.start < kHeaderSize + 2) return ObjectRead::kSkipped;
  const std::size_t n = walker.u16(vertexList.start + kHeaderSize);
  const std::size_t vertexRecords = vertexList.start + kHeaderSize + 2;
  if (n * kVertexRecordSize > vertexList.end - vertexRecords) return ObjectRead::kSkipped;

  // The face list is looked for directly behind the vertex records, as the
  // flat walk would find it.
  const std::size_t afterVertices = vertexRecords + n * kVertexRecordSize;
  if (!walker.find(kFaceListChunk, afterVertices, meshChunk.end, faceList)) {
    return ObjectRead::kSkipped;
  }
  if (faceList.end - faceList.start < kHeaderSize + 2) return ObjectRead::kSkipped;
  const std::size_t m = walker.u16(faceList.start + kHeaderSize);
  const std::size_t faceRecords = faceList.start + kHeaderSize + 2;
  if (m * kFaceRecordSize > faceList.end - faceRecords) return ObjectRead::kSkipped;

  if (mesh.vertices.size() + n > kMaxCount) return ObjectRead::kTooManyVertices;
  if (mesh.faces.size() + m > kMaxCount) return ObjectRead::kTooManyFaces;

  // One NaN or infinity would spread through the fit to every vertex.
  for (std::size_t i = 0; i < n; ++i) {
    Vertex v;
    std::memcpy(&v, walker.bytes(vertexRecords + i * kVertexRecordSize), sizeof(v));
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
      return ObjectRead::kNotFinite;
  }
  const uint16_t offset = uint16_t(mesh.vertices.size());
  for (std::size_t i = 0; i < n; ++i) {
    Vertex v;
    std::memcpy(&v, walker.bytes(vertexRecords + i * kVertexRecordSize), sizeof(v));
    mesh.vertices.push_back(v);
  }
  // Indices are not checked against the vertex count: the renderer bounds
  // its own reads.
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t at = faceRecords + i * kFaceRecordSize;
    mesh.faces.push_back({uint16_t(walker.u16(at) + offset), uint16_t(walker.u16(at + 2) + offset),
                          uint16_t(walker.u16(at + 4) + offset)});
  }
  resume = faceRecords + m * kFaceRecordSize;
  return ObjectRead::kTaken;
}

}  // namespace

Result read3dsModel(Scene& scene, std::span<const uint8_t> image) {
  ChunkWalker walker(image);
  if (image.size() < kHeaderSize || walker.u16(0) != kMainChunk) {
    return {false, "the file does not start with a 3DS main chunk"};
  }
  // Nothing past the main chunk is data; a main length past the image is cut
  // at the image.
  const std::size_t dataEnd = std::min<std::size_t>(walker.u32(2), image.size());

  Chunk editor;
  if (!walker.find(kEditorChunk, kHeaderSize, dataEnd, editor)) {
    return {false, "the 3DS file has no editor chunk"};
  }

  MeshScratch mesh;
  std::size_t at = editor.start + kHeaderSize;
  Chunk chunk;
  // The object search is bounded by the end of the data only, not by the
  // editor chunk: chunks after it (keyframer data) are stepped over too. A
  // broken chunk ends the walk and keeps what was read before it.
  while (walker.chunkAt(at, dataEnd, chunk)) {
    if (chunk.id != kObjectChunk) {
      at = chunk.end;
      continue;
    }
    chunk.end = std::min(chunk.end, dataEnd);
    std::size_t resume = 0;
    switch (readObject(walker, chunk, mesh, resume)) {
      case ObjectRead::kTaken:
        at = resume;
        break;
      case ObjectRead::kSkipped:
        at = chunk.end;
        break;
      case ObjectRead::kTooManyVertices:
        return {false, "the 3DS file holds more than 65535 vertices"};
      case ObjectRead::kTooManyFaces:
        return {false, "the 3DS file holds more than 65535 faces"};
      case ObjectRead::kNotFinite:
        return {false, "the 3DS file holds a vertex coordinate that is not a finite number"};
    }
  }
  // Lights and cameras alone, or empty lists, show nothing at all.
  if (mesh.faces.empty()) return {false, "the 3DS file gives no face"};

  std::copy(mesh.vertices.begin(), mesh.vertices.end(), scene.Vertices.begin());
  std::copy(mesh.faces.begin(), mesh.faces.end(), scene.Faces.begin());
  scene.vertexCount = uint16_t(mesh.vertices.size());
  scene.faceCount = uint16_t(mesh.faces.size());
  return {true, {}};
}

}  // namespace orlesk
