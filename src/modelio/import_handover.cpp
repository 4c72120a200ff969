// The parent's side of the hand-over: the bytes come from a child that read
// an untrusted file, so nothing in them is believed before it is checked.
#include <cmath>
#include <cstring>

#include "modelio/import.h"

namespace orlesk {

namespace {

// Copies the word out because the bytes need not be aligned for a 32-bit read. The caller must
// have checked that four bytes exist at `at`.
uint32_t wordAt(std::span<const uint8_t> bytes, std::size_t at) {
  uint32_t w;
  std::memcpy(&w, bytes.data() + at, 4);
  return w;
}

void putWord(std::vector<uint8_t>& out, uint32_t w) {
  const auto* p = reinterpret_cast<const uint8_t*>(&w);
  out.insert(out.end(), p, p + 4);
}

// `refused` stays false, so importModel reports a failing exit status ahead of this text.
HandoverResult bad(std::string why) { return {false, false, "the importer sent " + why}; }

}  // namespace

std::vector<uint8_t> encodeHandoverMesh(std::span<const float> positions,
                                        std::span<const uint32_t> indices, uint32_t facesBefore) {
  std::vector<uint8_t> out;
  out.reserve(kHandoverHeaderBytes + positions.size_bytes() + indices.size_bytes());
  // Positions and indices must come in multiples of three. Four floats would be counted as one
  // vertex but add 16 bytes instead of 12, and checkHandover would reject the size.
  for (uint32_t w : {kHandoverMagic, 0u, uint32_t(positions.size() / 3),
                     uint32_t(indices.size() / 3), facesBefore, 0u})
    putWord(out, w);
  const auto* p = reinterpret_cast<const uint8_t*>(positions.data());
  out.insert(out.end(), p, p + positions.size_bytes());
  const auto* i = reinterpret_cast<const uint8_t*>(indices.data());
  out.insert(out.end(), i, i + indices.size_bytes());
  return out;
}

std::vector<uint8_t> encodeHandoverRefusal(std::string_view why) {
  // Cut to the length checkHandover accepts; it also rejects a length of 0, so the reason must not
  // be empty.
  why = why.substr(0, kMaxHandoverTextBytes);
  std::vector<uint8_t> out;
  for (uint32_t w : {kHandoverMagic, 1u, uint32_t(why.size()), 0u, 0u, 0u}) putWord(out, w);
  out.insert(out.end(), why.begin(), why.end());
  return out;
}

HandoverResult checkHandover(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return bad("nothing");
  // The size is tested first, so that every header word read from here on lies inside the bytes.
  if (bytes.size() < kHandoverHeaderBytes || wordAt(bytes, 0) != kHandoverMagic)
    return bad("data that is not a hand-over");
  const uint32_t kind = wordAt(bytes, 4);
  if (kind == 1) {
    const uint32_t length = wordAt(bytes, 8);
    // The size must match exactly: a text of 10 bytes needs 34 in all, and trailing bytes are an
    // error.
    if (length == 0 || length > kMaxHandoverTextBytes ||
        bytes.size() != kHandoverHeaderBytes + length)
      return bad("a refusal of inconsistent length");
    // The text goes to a terminal: control bytes are shown as '?'.
    std::string why(reinterpret_cast<const char*>(bytes.data()) + kHandoverHeaderBytes, length);
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
    // negative and all turn into '?'.
    for (char& c : why)
      if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
    return {false, true, why};
  }
  if (kind != 0) return bad("a hand-over of unknown kind " + std::to_string(kind));

  const uint32_t vertexCount = wordAt(bytes, 8), faceCount = wordAt(bytes, 12);
  const uint32_t facesBefore = wordAt(bytes, 16);
  if (vertexCount == 0 || faceCount == 0) return bad("an empty mesh");
  if (vertexCount > kMaxMeshCount || faceCount > kMaxMeshCount)
    return bad("a mesh of " + std::to_string(vertexCount) + " vertices and " +
               std::to_string(faceCount) + " faces, more than 65535");
  // 0 means not simplified; otherwise the earlier count must be strictly larger, as 69451 is to
  // 65535.
  if (facesBefore != 0 && facesBefore <= faceCount)
    return bad("a simplification that did not reduce the mesh");
  // Both counts are at most 65535, so the size cannot overflow.
  const std::size_t positionBytes = std::size_t(vertexCount) * 12;
  // One vertex and one face make 24 + 12 + 12 = 48 bytes. The exact match keeps both loops below
  // inside the bytes and leaves nothing unchecked after the indices.
  if (bytes.size() != kHandoverHeaderBytes + positionBytes + std::size_t(faceCount) * 12)
    return bad("a mesh whose size does not match its counts");

  for (std::size_t at = kHandoverHeaderBytes; at < kHandoverHeaderBytes + positionBytes; at += 4) {
    float c;
    std::memcpy(&c, bytes.data() + at, 4);
    if (!std::isfinite(c)) return bad("a coordinate that is not a finite number");
  }
  // With at most 65535 vertices a valid index is at most 65534, which is what lets useImportedMesh
  // narrow it to 16 bits.
  for (std::size_t at = kHandoverHeaderBytes + positionBytes; at < bytes.size(); at += 4)
    if (wordAt(bytes, at) >= vertexCount) return bad("an index past the vertex count");
  return {true, false, {}, vertexCount, faceCount, facesBefore};
}

// Checks nothing itself: the copies and the narrowing rely on the limits that checkHandover has
// enforced.
void useImportedMesh(Scene& scene, const ImportedMesh& mesh) {
  const uint8_t* at = mesh.handover.data() + kHandoverHeaderBytes;
  // Copies 12 bytes a vertex in one go, which relies on Vertex being three packed floats.
  std::memcpy(scene.Vertices.data(), at, std::size_t(mesh.vertexCount) * 12);
  at += std::size_t(mesh.vertexCount) * 12;
  for (uint32_t f = 0; f < mesh.faceCount; ++f, at += 12) {
    // Faces are converted one by one, since the hand-over has 32-bit indices and the store 16-bit
    // ones.
    uint32_t corner[3];
    std::memcpy(corner, at, 12);
    scene.Faces[f] = {uint16_t(corner[0]), uint16_t(corner[1]), uint16_t(corner[2])};
  }
  scene.vertexCount = uint16_t(mesh.vertexCount);
  scene.faceCount = uint16_t(mesh.faceCount);
}

}  // namespace orlesk
