// The scene store: one record that owns every mesh array, map, buffer and
// view setting for the whole run. It is allocated once (makeScene) and never
// resized; only the frame and depth buffers are sized from the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "raster/fillers.h"

namespace orlesk {

struct Vertex {
  float x, y, z;
};
static_assert(sizeof(Vertex) == 12);

using Vector = Vertex;

struct Face {
  uint16_t a, b, c;
};
static_assert(sizeof(Face) == 6);

// u is a Texture column, v a row; read as one word, u is the low half.
struct TexCoord {
  uint16_t u, v;
};
static_assert(sizeof(TexCoord) == 4);

// An allocator for cells that must start as zero: a block of many
// megabytes comes from the system as fresh pages, already zero, so it is
// taken with calloc and its cells are not written when the vector is sized.
// Only first use then touches each page, on whichever thread draws there.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(std::size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }
  // Sizing default-initialises, leaving calloc's zeros in place.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

// Frame and depth cells.
using Cells = std::vector<uint32_t, ZeroedAllocator<uint32_t>>;

inline constexpr std::size_t kVertexCapacity = 65536;
inline constexpr std::size_t kFaceCapacity = 131072;
// faceCount is 16-bit: a band can be reached by at most 65535 faces, and a
// face number fits a band's list in 16 bits.
inline constexpr std::size_t kBandFaceCapacity = 65536;
inline constexpr int kMaxBinRanges = 64;
inline constexpr int kMapSize = 512;
inline constexpr std::size_t kMapTexels = 512 * 512;
// Squared texel distances from an environment spot, 0 to 2 x 256 x 256.
inline constexpr std::size_t kEnvShadeSquares = 2 * 256 * 256 + 1;
inline constexpr std::size_t kLightCount = 3;
inline constexpr int kPanelSize = 400;
// The panel's bitmap header declares 430 rows; the 30 after the panel stay
// readable.
inline constexpr int kPanelStorageRows = 430;
inline constexpr int kLabelStripHeight = 30;
inline constexpr int kSpareRows = 100;
inline constexpr uint32_t kBezierSteps = 24;
inline constexpr std::size_t kProfileCurveEntries = 2 * kBezierSteps + 1;
inline constexpr std::size_t kProfileBlockVertices = kBezierSteps * kBezierSteps;

// Channels are indexed in pixel byte order: 0 blue, 1 green, 2 red. The
// fourth entry of each colour field is carried but never read by the maps.
struct Light {
  Vector direction;
  std::array<uint16_t, 4> diffuse;
  std::array<uint16_t, 4> ambient;
  std::array<uint16_t, 4> peak;
  uint16_t sharpness;
};

// Every read of the time-stamp counter goes through here, so that a run
// started with a seed repeats exactly.
struct TimestampCounter {
  bool seeded = false;
  uint16_t next = 0;
  uint64_t read();
};

// Where the mesh comes from, in the order F2 steps through them; the state
// line and the status line take the number.
enum class MeshSource : uint8_t {
  File,
  BuiltInObject,
  Tetrahedron,
  Revolved,
  Tube,
  TubeAndRevolved
};
inline constexpr int kMeshSourceCount = 6;

// The profile sources build their mesh from the editor panel, which the
// window shows beside the view.
constexpr bool isProfileSource(MeshSource source) { return source >= MeshSource::Revolved; }

constexpr MeshSource nextMeshSource(MeshSource source) {
  return MeshSource((int(source) + 1) % kMeshSourceCount);
}

class Workers;

// The field names are the state file's keys (the headless runner's `state`
// line writes them as they stand here), which is why some start with a
// capital and some do not. The large tables carry no initializer: makeScene
// takes the scene's storage from calloc, which hands out fresh pages that
// the system has already zeroed, so a table starts at zero and the pages of
// entries never used are never touched.
struct Scene {
  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;

  // Mesh. Each per-vertex array carries one spare element so that a load of
  // four floats at the last 12-byte vector stays inside the array.
  uint16_t vertexCount = 4;
  uint16_t faceCount = 4;
  std::array<Vertex, kVertexCapacity + 1> Vertices;
  std::array<Face, kFaceCapacity> Faces;
  std::array<Vector, kVertexCapacity + 1> FaceNormals;
  std::array<Vector, kVertexCapacity + 1> VertexNormals;
  std::array<Vector, kVertexCapacity + 1> RotatedNormals;
  std::array<Vector, kVertexCapacity + 1> TransformedVertices;
  std::array<TexCoord, kVertexCapacity> TexCoords;

  // Working storage of the vertex normals, so that rebuilding a mesh (every
  // move of a profile drag) allocates nothing: each vertex's sum of face
  // normals and count of faces.
  std::array<Vector, kVertexCapacity> NormalSums;
  std::array<uint16_t, kVertexCapacity> NormalCounts;

  // Corner values formed once per vertex each frame from the two arrays
  // above, so that no face recomputes them: the projected point (x high, y
  // low), the 16-bit depth, the map indices of the rotated normal's x
  // (column) and y (row), and the light-map texel at those indices.
  std::array<uint32_t, kVertexCapacity> ScreenPoints;
  std::array<int16_t, kVertexCapacity> ScreenDepths;
  std::array<uint16_t, kVertexCapacity> NormalColumns;
  std::array<uint16_t, kVertexCapacity> NormalRows;
  std::array<uint32_t, kVertexCapacity> VertexLights;
  // The flat modes' colour of each face, formed each frame before the
  // faces are drawn: a light-map texel at the mean of its corners' rotated
  // normals.
  std::array<uint32_t, kFaceCapacity> FaceColours;

  // The frame renderer's threads (none: the caller alone) and its bands of
  // rows: per band, the faces that reach its rows, in face order. The faces
  // are binned in consecutive ranges at once; range r writes band b's
  // entries from b * kBandFaceCapacity + (its first face) on and counts them
  // in bandRangeCounts[r * bandCount + b], so no two ranges share a slot and
  // reading the ranges in order gives face order. bandOrder lists the bands
  // heaviest first. Sized once when the threads are set (setRenderThreads).
  Workers* workers = nullptr;
  int bandCount = 1;
  std::unique_ptr<uint16_t[]> bandFaces;        // bandCount x kBandFaceCapacity
  std::unique_ptr<uint32_t[]> bandRangeCounts;  // kMaxBinRanges x bandCount
  std::unique_ptr<uint16_t[]> bandOrder;        // bandCount
  // Per thread, the frame and depth cells of one band, drawn in the cache
  // and streamed out; thread t's tile starts at t x tileStride, a gap past
  // the 2 x tileCells of the one before.
  std::unique_ptr<uint32_t[]> tiles;  // threads x tileStride
  std::size_t tileCells = 0, tileStride = 0;

  // Columns left to right - 1 of a band's rows, outside which nothing was
  // drawn: there the rows hold the background and the depth clear. Most
  // models cover a part of the view, so the clears, write-backs and copies
  // of the next frame only need the columns either frame drew.
  struct DrawnColumns {
    int32_t left, right;
  };
  // Per binning range and band, the columns its faces may reach this frame.
  std::unique_ptr<DrawnColumns[]> rangeColumns;  // kMaxBinRanges x bandCount
  // Per band, the columns the last frame drew, for the frame and depth
  // buffers and the client image.
  std::unique_ptr<DrawnColumns[]> bandColumns;  // bandCount
  // Per thread, what its tile holds from the band it drew last: the frame
  // half is background in every cell while frameKnown (the write-back
  // clears what the band drew), the depth half is depthClear outside
  // `columns` while depthKnown.
  struct TileState {
    DrawnColumns columns;
    bool frameKnown, depthKnown;
    uint32_t depthClear;
  };
  std::unique_ptr<TileState[]> tileStates;  // threads
  // A face put off to the later side, with its corners as read for its
  // area, so that they are not gathered a second time.
  struct LaterFace {
    uint32_t points[3];
    int16_t depths[3];
    uint16_t face;
  };
  // Per thread, for a band that draws the faces of one side after the
  // others (face_order.h): the faces put off, the faces drawn so far and
  // the boxes of those, in six rows.
  std::unique_ptr<LaterFace[]> laterFaces;  // threads x kBandFaceCapacity
  std::unique_ptr<uint16_t[]> drawnFaces;   // threads x kBandFaceCapacity
  std::unique_ptr<int16_t[]> drawnBoxes;    // threads x kDrawnBoxCells
  // The side put off (the sign of a face's area on the screen), and what
  // the last frames said of it: most of a closed model's far side hides
  // behind its near one once that is drawn. The tests turn it off to hold
  // the order to face order.
  bool drawsSideLater = true;
  int laterSide = 1;
  bool laterSideTurned = false;
  int framesInFaceOrder = 0;
  // Whether the tiled bands of FrameBuffer hold the background, and of
  // DepthBuffer drawnDepthClear, outside bandColumns: anything but the
  // frame renderer that writes them must clear these (forgetDrawnColumns).
  bool frameColumnsKnown = false, depthColumnsKnown = false;
  uint32_t drawnDepthClear = 0;
  // The tests turn this off to hold the partial clears and copies to the
  // whole ones.
  bool reuseClearColumns = true;
  // Whether DepthBuffer must hold the frame's depth when it is done: false
  // only while nothing reads it (the window and the benchmark), which saves
  // writing it back.
  bool keepDepth = true;
  // Whether the flat and Gouraud faces take the wide path: the processor
  // runs it, and the tests turn it off to hold it to the plain one.
  bool wideRows = raster::wideLanesAvailable();
  // Where a banded frame may hand each band's finished view rows, top to
  // bottom - 1, from the thread that drew them (row y at frame + y *
  // screenWidth), while they are still in its cache; viewRowsTaken tells
  // whether the last frame did. Left out for the profile sources, whose
  // outline is drawn over the whole frame afterwards. Only columns left to
  // right - 1 of the rows are handed over; outside them the rows hold what
  // the last frame's did, which the target still holds when
  // holdsLastFrame is set.
  struct ViewRows {
    void (*take)(void* context, const Scene& scene, const uint32_t* frame, int top, int bottom,
                 int left, int right) = nullptr;
    void* context = nullptr;
    bool holdsLastFrame = false;
  };
  ViewRows viewRows;
  bool viewRowsTaken = false;

  // Maps, 512 x 512, row-major; pixels are bytes B, G, R, A in memory.
  std::array<uint32_t, kMapTexels> Texture;
  std::array<uint32_t, kMapTexels> LightMap;
  std::array<uint32_t, kMapTexels> EnvMap;
  std::array<uint8_t, kMapTexels> BumpMap;
  // Working storage of the environment map: each light's shade by squared
  // distance, as far as a build has met it. It lives here, not in the build,
  // because the build runs on a helper thread: a large block taken and
  // given back there stays with that thread's allocator, and the helpers
  // take turns, so each one in time would keep a copy.
  std::array<uint32_t, kLightCount * kEnvShadeSquares> EnvShadeCache;
  std::array<uint32_t, kPanelSize * kPanelStorageRows> PanelBuffer;

  // Frame and depth: screenWidth x screenHeight cells; rows below the view
  // are spare storage that inclusive bounds may touch.
  Cells FrameBuffer;
  Cells DepthBuffer;

  // View settings.
  uint8_t RenderMode = 1;
  orlesk::MeshSource MeshSource = orlesk::MeshSource::File;
  std::array<uint32_t, 3> rotationAngle{0, 0, 0};
  uint8_t rotationAxis = 0;
  uint32_t autoRotateStep = 1;
  static constexpr float angleUnit = 0.024543691f;
  float zoom = 0.0f;
  static constexpr float zoomInFactor = 1.2f;
  static constexpr float zoomOutFactor = 0.8f;
  // Zoom keys stop at these: within them every projected coordinate and its
  // products stay finite, and the opposite key always leads back.
  static constexpr float zoomMax = 1e12f;
  static constexpr float zoomMin = 1e-12f;
  uint16_t screenWidth = 0;
  uint16_t viewHeight = 0;
  uint32_t screenCentreX = 0;
  uint32_t screenCentreY = 0;
  static constexpr uint32_t depthOffset = 1000;
  std::array<float, 2> outlineLimit{0.0f, 0.0f};
  uint8_t trailMode = 0;
  uint8_t texCoordKind = 0;
  uint8_t bumpKind = 0;
  uint8_t textureKind = 0;
  uint8_t selectedProfile = 0;
  uint8_t modelFileKind = 0;

  // Lights and the one pseudo-random generator.
  std::array<Light, kLightCount> lights{};
  uint16_t randomState = 0;
  TimestampCounter timestampCounter{};

  // Profile editor.
  std::array<uint32_t, 8> controlPoints{};
  std::array<uint32_t, 2> axisPoints{(15u << 16) | 15u, (30u << 16) | 30u};
  std::array<std::array<uint32_t, 3>, 2> profileParams{};
  uint32_t profileBlockSize = 0;
  // The evaluated curve in panel pixels: 24 points per segment. Entry 48 is
  // never written and stays (0, 0, 0); the tube's last ring reads it.
  static constexpr uint32_t bezierSteps = kBezierSteps;
  std::array<Vector, kProfileCurveEntries> profileCurve{};
  uint32_t curvePointCount = 0;
  // One generator block (24 rings or copies of 24 points), built and turned
  // whole here before the part the mesh keeps is copied into Vertices.
  std::array<Vertex, kProfileBlockVertices> profileBlock{};

  // Where the plain line draws: FrameBuffer with screenWidth, or PanelBuffer
  // with 400. Every caller sets them before its lines (setLineTarget).
  uint32_t* lineTarget = nullptr;
  uint32_t linePitch = 0;
  std::size_t lineTargetCells = 0;

  // Window procedure state.
  uint8_t paramDragActive = 0;
  uint32_t pointDragActive = 0;
  uint32_t selectedPoint = 0;
  uint8_t textureDragActive = 0;
  uint32_t lastDragPosition = 0;

  // The model file image read at start-up, kept for re-parsing on F2.
  std::vector<uint8_t> modelFileBuffer;

  uint32_t screenHeight() const { return uint32_t(viewHeight) + kSpareRows; }
};

// Allocates the store with its start values and sizes the frame and depth
// buffers for a screen of width x height pixels (zero-filled).
std::unique_ptr<Scene> makeScene(uint16_t width, uint16_t height);

// Asks the system to back the whole pages within bytes from p with large
// pages when it first touches them: far fewer faults for a buffer of many
// megabytes, and fewer TLB misses on every frame. Only a hint.
void adviseLargePages(void* p, std::size_t bytes);

// Gives a buffer `cells` zeroes in a block of its own, on large pages where
// the system allows.
void zeroCells(Cells& buffer, std::size_t cells);

}  // namespace orlesk
