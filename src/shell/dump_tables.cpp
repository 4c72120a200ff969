/*
 * Pairs each dump name with a function that views one of the scene's arrays as raw bytes.
 * findDumpTable searches the rows in order and returns a pointer into the constant array, which
 * stays valid for the whole run.
 */
#include "shell/dump_tables.h"

namespace orlesk::shell {
namespace {

template <typename T>
std::span<const uint8_t> bytesOf(const T* data, std::size_t count) {
  // A view and not a copy, so it holds only while the array stays in place. The count is in
  // elements: three uint32_t give 12 bytes.
  return {reinterpret_cast<const uint8_t*>(data), count * sizeof(T)};
}

// Mesh rows are cut to vertexCount or faceCount, so entries beyond the current mesh are not
// dumped.
constexpr DumpTable kDumpTables[] = {
    {"framebuffer",
     [](const Scene& s) { return bytesOf(s.FrameBuffer.data(), s.FrameBuffer.size()); }},
    {"depthbuffer",
     [](const Scene& s) { return bytesOf(s.DepthBuffer.data(), s.DepthBuffer.size()); }},
    {"lightmap", [](const Scene& s) { return bytesOf(s.LightMap.data(), kMapTexels); }},
    {"envmap", [](const Scene& s) { return bytesOf(s.EnvMap.data(), kMapTexels); }},
    {"texture", [](const Scene& s) { return bytesOf(s.Texture.data(), kMapTexels); }},
    {"bumpmap", [](const Scene& s) { return bytesOf(s.BumpMap.data(), kMapTexels); }},
    {"panel",
     [](const Scene& s) { return bytesOf(s.PanelBuffer.data(), kPanelSize * kPanelSize); }},
    {"vertices", [](const Scene& s) { return bytesOf(s.Vertices.data(), s.vertexCount); }},
    {"transformed",
     [](const Scene& s) { return bytesOf(s.TransformedVertices.data(), s.vertexCount); }},
    {"vertexnormals",
     [](const Scene& s) { return bytesOf(s.VertexNormals.data(), s.vertexCount); }},
    {"facenormals", [](const Scene& s) { return bytesOf(s.FaceNormals.data(), s.faceCount); }},
    {"faces", [](const Scene& s) { return bytesOf(s.Faces.data(), s.faceCount); }},
    {"texcoords", [](const Scene& s) { return bytesOf(s.TexCoords.data(), s.vertexCount); }},
};

}  // namespace

const DumpTable* findDumpTable(std::string_view name) {
  for (const DumpTable& table : kDumpTables)
    if (table.name == name) return &table;
  return nullptr;
}

}  // namespace orlesk::shell
