// Which files go to the importer, and the words said about an import.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "modelio/import.h"

namespace orlesk {

namespace {

// What the importer reads, less 3ds (the own reader keeps it), prj (its
// project files), raw (in this program a RAW file is a texture) and xml (any
// document at all).
constexpr std::array<std::string_view, 65> kExtensions = {
    "3d",    "3mf",  "ac",      "ac3d",      "acc",     "amf", "ase",     "ask",  "assbin", "b3d",
    "blend", "bsp",  "bvh",     "cob",       "csm",     "dae", "dxf",     "enff", "fbx",    "glb",
    "gltf",  "hmp",  "ifc",     "ifczip",    "iqm",     "irr", "irrmesh", "lwo",  "lws",    "lxo",
    "md2",   "md3",  "md5anim", "md5camera", "md5mesh", "mdc", "mdl",     "mesh", "mot",    "ms3d",
    "ndo",   "nff",  "obj",     "off",       "ogex",    "pk3", "ply",     "pmx",  "q3o",    "q3s",
    "scn",   "sib",  "smd",     "step",      "stl",     "stp", "ter",     "uc",   "vta",    "x",
    "x3d",   "x3db", "xgl",     "zae",       "zgl"};

std::string lowerExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The last dot of the last path component decides, so "v1.2/model" has no extension and
  // "part.v2.OBJ" gives "obj". A name ending in a dot gives an empty string, the same as no
  // extension.
  const std::size_t dot = name.rfind('.');
  // ".obj" alone is a hidden file's name, not an extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  // Folds ASCII letters only, so the result does not depend on the locale.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

}  // namespace

std::span<const std::string_view> importerExtensions() { return kExtensions; }

bool takesImporterExtension(std::string_view path) {
  const std::string ext = lowerExtension(path);
  // The binary search needs kExtensions in byte order; an entry out of place can be missed. An
  // array size larger than the list would pad it with empty entries at the end and break that
  // order too.
  return !ext.empty() && std::binary_search(kExtensions.begin(), kExtensions.end(), ext);
}

std::string modelFilePatterns() {
  std::string out = modelFormatPatterns();
  for (std::string_view e : kExtensions) {
    out += " *.";
    out += e;
  }
  return out;
}

bool ownReadersMayTake(const std::string& path) {
  struct stat info {};
  // Anything but a regular file is never opened here; readWholeFile then gives the error.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
  if (std::size_t(info.st_size) > kMaxModelFileBytes) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;
  // Read in blocks with the last bytes of the one before kept, so that the
  // word is found across a block's edge.
  constexpr std::string_view kWord = "Vertices";
  std::array<char, 65536> block;
  // `kept` counts the bytes carried over at the front of the block, `total` those read from the
  // file without the carried ones.
  std::size_t kept = 0, total = 0;
  bool may = false;
  for (;;) {
    // At most 7 bytes are carried over, so there is always room to read and a result of 0 means
    // the end of the file.
    const ssize_t n = ::read(fd, block.data() + kept, block.size() - kept);
    if (n < 0) {
      if (errno == EINTR) continue;
      may = true;
      break;
    }
    if (n == 0) break;
    // While `total` is 0 nothing has been carried over, so block[0] is the first byte of the file.
    if (total == 0 && kept + std::size_t(n) >= 2 && block[0] == 0x4D && block[1] == 0x4D) {
      may = true;
      break;
    }
    total += std::size_t(n);
    const std::string_view seen(block.data(), kept + std::size_t(n));
    if (seen.find(kWord) != std::string_view::npos) {
      may = true;
      break;
    }
    // One byte less than the word's 8 is enough: with "Vert" at the end of one block and "ices" at
    // the start of the next, the second search sees both. The move may overlap when little was
    // read, hence memmove.
    kept = std::min(seen.size(), kWord.size() - 1);
    std::memmove(block.data(), seen.data() + seen.size() - kept, kept);
    // The size was checked before opening, but the file can grow while it is read; this bounds the
    // loop.
    if (total > kMaxModelFileBytes) break;
  }
  ::close(fd);
  return may;
}

Result readModelFile(Scene& scene, const std::string& path, const ImportOptions& options,
                     ImportedMesh& imported) {
  const bool importable = takesImporterExtension(path);
  // A file without an importer extension ends with the own readers, whatever they say. With one, a
  // failed parse falls through to the importer, but a failed read is returned at once.
  if (!importable || ownReadersMayTake(path)) {
    const Result read = readWholeFile(path, scene.modelFileBuffer);
    if (!read.ok) return failure(path + ": " + read.error);
    const Result parsed = readModel(scene, scene.modelFileBuffer);
    if (parsed.ok || !importable) return parsed.ok ? parsed : failure(path + ": " + parsed.error);
  }
  scene.modelFileBuffer = {};
  const Result read = importModel(path, options, imported);
  if (!read.ok) return read;
  // The kind and the mesh are set only after the import has succeeded.
  scene.modelFileKind = kImportedModelKind;
  useImportedMesh(scene, imported);
  return {};
}

std::string withThousands(uint64_t value) {
  std::string digits = std::to_string(value), out;
  // A comma goes in wherever the digits left are a multiple of three: in 69451 that is at i = 2,
  // giving "69,451". The test for i > 0 keeps "123" from becoming ",123".
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string simplifiedText(const ImportedMesh& mesh) {
  // Makes sense only when facesBefore is not 0, since 0 marks a mesh that was not simplified.
  return "simplified from " + withThousands(mesh.facesBefore) + " to " +
         withThousands(mesh.faceCount) + " faces";
}

}  // namespace orlesk
