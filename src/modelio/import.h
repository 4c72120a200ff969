// Models of other formats: read by the helper program orlesk-import in a
// child process of its own with bounded memory and time, which hands back
// only positions and triangles. The program itself never links the importer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modelio/modelio.h"
#include "scene/store.h"

namespace orlesk {

// The most a mesh of the store holds, of either kind.
inline constexpr uint32_t kMaxMeshCount = 65535;
// Imported files may be larger than the own readers' 64 MiB: the child's
// memory is bounded, not the program's.
inline constexpr std::size_t kMaxImportFileBytes = std::size_t(1) << 30;
inline constexpr int kImportSeconds = 30;

// Scene::modelFileKind of an imported mesh: the first past the own formats'
// kinds, 0 and 1.
inline constexpr uint8_t kImportedModelKind = 2;

// An imported mesh is kept as the checked bytes the helper handed over,
// as a file's image is kept for the own readers.
struct ImportedMesh {
  std::vector<uint8_t> handover;
  uint32_t vertexCount = 0, faceCount = 0;
  uint32_t facesBefore = 0;  // the face count before simplification; 0: not simplified
};

// The extensions the importer takes, lower case without the dot, in
// alphabetical order; 3ds and asc are not among them (the own readers keep them).
std::span<const std::string_view> importerExtensions();
// True when the name's extension (any case) is one of importerExtensions().
bool takesImporterExtension(std::string_view path);
// "*.3ds *.asc *.3d ...": the own readers' patterns, then the importer's,
// for the open-model dialog.
std::string modelFilePatterns();

// False only when the own readers cannot take `path`: a regular file past
// their 64 MiB, or one that neither starts as a 3DS file nor holds the word
// the ASC reader looks for first. Anything it cannot tell gives true, so
// that the own readers say what is wrong as they always have.
bool ownReadersMayTake(const std::string& path);

// "69,451"
std::string withThousands(uint64_t value);
// "simplified from 69,451 to 65,535 faces"
std::string simplifiedText(const ImportedMesh& mesh);

// The hand-over, in the machine's byte order: a header of six 32-bit words
// (magic, kind, then for a mesh the vertex count, face count and face count
// before simplification, and a reserved zero), then three floats per vertex
// and three 32-bit indices per face. A refusal is kind 1 with the length of
// a short text in the third word, the text following the header.
inline constexpr uint32_t kHandoverMagic = 0x494B4C4F;  // "OLKI"
inline constexpr std::size_t kHandoverHeaderBytes = 24;
inline constexpr std::size_t kMaxHandoverTextBytes = 1024;
inline constexpr std::size_t kMaxHandoverBytes =
    kHandoverHeaderBytes + std::size_t(kMaxMeshCount) * 12 * 2;

std::vector<uint8_t> encodeHandoverMesh(std::span<const float> positions,
                                        std::span<const uint32_t> indices, uint32_t facesBefore);
std::vector<uint8_t> encodeHandoverRefusal(std::string_view why);

// Checks what the child sent, without taking anything from it. ok with the
// counts; otherwise error says why: the child's own refusal (refused), or
// what is inconsistent.
struct HandoverResult {
  bool ok;
  bool refused;
  std::string error;
  uint32_t vertexCount = 0, faceCount = 0, facesBefore = 0;
};
HandoverResult checkHandover(std::span<const uint8_t> bytes);

struct ImportOptions {
  bool simplify = true;
  int timeoutSeconds = kImportSeconds;
  std::string importer;  // the helper's path; empty: found beside the program
};

// Where orlesk-import is: beside the running program, else in
// ../libexec/orlesk/ from it (the installed layout). Empty when neither is.
std::string findImporter();

// Runs the helper on `path` and takes back its mesh. The error names the
// file: "cannot import FILE: the importer crashed (SIGSEGV)".
Result importModel(const std::string& path, const ImportOptions& options, ImportedMesh& out);

// The one reader choice for a model file: the own readers take every file
// they can, as they always have (the image stays in scene.modelFileBuffer);
// a file of one of importerExtensions() that they cannot take is imported
// into `imported` (modelFileKind kImportedModelKind, the buffer freed). The
// mesh is in the store on success; the error is a line for standard error
// that names the file.
Result readModelFile(Scene& scene, const std::string& path, const ImportOptions& options,
                     ImportedMesh& imported);

// Copies the mesh into the store, as the own readers do with theirs; `mesh`
// comes from importModel, its bytes checked.
void useImportedMesh(Scene& scene, const ImportedMesh& mesh);

}  // namespace orlesk
