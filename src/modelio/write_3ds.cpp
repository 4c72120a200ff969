/*
 * Serialises the scene's mesh as a 3DS image in memory, then hands it to the whole-file writer.
 * Chunk lengths are computed up front from the two counts, so the bytes are appended in one pass
 * with nothing patched afterwards.
 */
#include <cstring>

#include "modelio/modelio.h"

namespace orlesk {

namespace {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
  void u16(uint32_t value) {
    out_.push_back(uint8_t(value));
    out_.push_back(uint8_t(value >> 8));
  }
  void u32(uint32_t value) {
    u16(value & 0xFFFFu);
    u16(value >> 16);
  }
  // Copies the bit pattern and shifts it out low byte first, whatever the host's byte order.
  void f32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    u32(bits);
  }
  void chunk(uint16_t id, uint32_t length) {
    u16(id);
    u32(length);
  }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace

// The least chunk tree for one unnamed mesh: main, editor, object (empty
// name), mesh, vertex list, face list. Each length counts its header.
std::vector<uint8_t> compose3dsFile(const Scene& scene) {
  const uint32_t vertexCount = scene.vertexCount;
  const uint32_t faceCount = scene.faceCount;
  // With 4 vertices and 4 faces, records is 48 + 32 = 80; the lengths below are then 121, 115,
  // 109, 102, 56 and 40. Adding a field means raising the length of every chunk around it.
  const uint32_t records = 12 * vertexCount + 8 * faceCount;
  std::vector<uint8_t> file;
  file.reserve(41 + records);
  ByteWriter out(file);
  out.chunk(0x4D4D, 41 + records);
  out.chunk(0x3D3D, 35 + records);
  out.chunk(0x4000, 29 + records);
  // The terminating zero of the empty name; read3dsModel skips an object without one.
  file.push_back(0);
  out.chunk(0x4100, 22 + records);
  out.chunk(0x4110, 8 + 12 * vertexCount);
  out.u16(vertexCount);
  for (uint32_t i = 0; i < vertexCount; ++i) {
    const Vector& v = scene.TransformedVertices[i];
    out.f32(v.x);
    out.f32(v.y);
    out.f32(v.z);
  }
  out.chunk(0x4120, 8 + 8 * faceCount);
  out.u16(faceCount);
  for (uint32_t f = 0; f < faceCount; ++f) {
    const Face& face = scene.Faces[f];
    out.u16(face.a);
    out.u16(face.b);
    out.u16(face.c);
    // Fills the record to the 8 bytes counted above; read3dsModel steps over this word.
    out.u16(0);
  }
  return file;
}

Result write3dsModel(const Scene& scene, const std::string& path) {
  return writeWholeFile(path, compose3dsFile(scene));
}

}  // namespace orlesk
