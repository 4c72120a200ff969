// The order in which a band draws its faces, and the faces it leaves out,
// in the modes whose fillers keep x and depth within their corners
// (`kWithinCorners`): those may skip a face that the depth drawn so far
// hides (hiddenBehindDepth), and walk a face's depths without drawing it
// (forEachDepth).
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "raster/depth_walk.h"
#include "raster/fillers.h"
#include "scene/store.h"

namespace orlesk {

using raster::ScreenPoint;

using HiddenTest = bool (*)(ScreenPoint, ScreenPoint, ScreenPoint, int16_t, int16_t, int16_t,
                            const raster::Target&, raster::Ties);

inline HiddenTest hiddenTestFor(const Scene& s) {
  return s.wideRows ? raster::hiddenBehindDepth<raster::Path::Wide>
                    : raster::hiddenBehindDepth<raster::Path::Fast>;
}

// A face's corners as the fillers take them.
struct ScreenFace {
  ScreenPoint p[3];
  int16_t z[3];

  ScreenFace(const Scene& s, const Face& f)
      : p{s.ScreenPoints[f.a], s.ScreenPoints[f.b], s.ScreenPoints[f.c]},
        z{s.ScreenDepths[f.a], s.ScreenDepths[f.b], s.ScreenDepths[f.c]} {}
  explicit ScreenFace(const Scene::LaterFace& l)
      : p{l.points[0], l.points[1], l.points[2]}, z{l.depths[0], l.depths[1], l.depths[2]} {}

  bool hidden(HiddenTest test, const raster::Target& t, raster::Ties ties) const {
    return test(p[0], p[1], p[2], z[0], z[1], z[2], t, ties);
  }
  template <class Visit>
  void forEachDepth(const raster::Target& t, Visit&& visit) const {
    raster::forEachDepth(p[0], p[1], p[2], z[0], z[1], z[2], t, visit);
  }
  raster::DepthsMet meetDepths(const raster::Target& t) const {
    return raster::meetDepths(p[0], p[1], p[2], z[0], z[1], z[2], t);
  }
  // Twice the area on the screen, signed: positive for corners that run
  // clockwise with y down.
  int64_t area() const {
    using raster::pointX, raster::pointY;
    const int64_t ax = pointX(p[1]) - pointX(p[0]), ay = pointY(p[1]) - pointY(p[0]);
    const int64_t bx = pointX(p[2]) - pointX(p[0]), by = pointY(p[2]) - pointY(p[0]);
    return ax * by - bx * ay;
  }
};

// Leaves out the faces that the depth drawn so far hides. A face found
// hidden is a face whose set-up and rows are saved; one found maybe seen
// has cost a read of its box for nothing. A mesh drawn far side first
// hides few of its faces, so after a run of faces that may show only
// every 32nd is tested, until one is found hidden again.
class HiddenFaces {
 public:
  HiddenFaces(const Scene& s, const raster::Target& target)
      : scene_(s), target_(target), test_(hiddenTestFor(s)) {}

  // The corners are read only for a face that is tested.
  bool operator()(const Face& face) { return tested() && hidden(ScreenFace(scene_, face)); }
  bool operator()(const ScreenFace& corners) { return tested() && hidden(corners); }

 private:
  bool tested() {
    ++seen_;
    return misses_ < kMissesBeforeSampling || seen_ % kSampleEvery == 0;
  }
  bool hidden(const ScreenFace& corners) {
    if (corners.hidden(test_, target_, raster::Ties::Lose)) {
      misses_ = 0;
      return true;
    }
    ++misses_;
    return false;
  }

  static constexpr int kMissesBeforeSampling = 64;
  static constexpr unsigned kSampleEvery = 32;
  const Scene& scene_;
  const raster::Target& target_;
  HiddenTest test_;
  int misses_ = 0;
  unsigned seen_ = 0;
};

// What a band learnt of the side it put off: how many faces, and how many
// of those the other side hid.
struct LaterSideCount {
  uint32_t later = 0, hidden = 0;
};

// A thread's boxes of drawn faces: left, right, top, bottom, nearest and
// farthest in a row each, eight cells longer than a band holds for the
// last group of eight lanes.
inline constexpr std::size_t kDrawnBoxRows = 6;
inline constexpr std::size_t kDrawnBoxStride = kBandFaceCapacity + 8;
inline constexpr std::size_t kDrawnBoxCells = kDrawnBoxRows * kDrawnBoxStride;

namespace face_order_detail {

// The faces a band has drawn, in the order drawn, with the boxes they may
// have written: rows top to bottom - 1, columns left to right - 1, depths
// nearest to farthest. A face whose corners are 32768 or more apart, in x
// or in depth, may write anywhere in its rows at any depth. Those drawn in
// face order come first; the later side's follow from `firstLater` on.
class DrawnFaces {
 public:
  DrawnFaces(const Scene& s, const raster::Target& band, int thread)
      : scene_(s),
        band_(band),
        faces_(s.drawnFaces.get() + std::size_t(thread) * kBandFaceCapacity),
        boxes_(s.drawnBoxes.get() + std::size_t(thread) * kBoxRows * kBoxStride) {}

  void add(uint16_t face, const ScreenFace& corners) {
    const Box b = boxOf(corners);
    const int v[kBoxRows] = {b.left, b.right, b.top, b.bottom, b.nearest, b.farthest};
    for (std::size_t r = 0; r < kBoxRows; ++r) row(r)[count_] = int16_t(v[r]);
    faces_[count_++] = face;
  }
  void startLater() { firstLater_ = count_; }

  // Before `face` of the later side, which ties the depth of some cell, is
  // drawn: each cell whose depth it ties is its own unless a face before it
  // in face order, drawn already, gives that cell the same depth; a cell it
  // takes is moved 1/256 farther, so that its fill writes it with its
  // depth. takes(face) tells whether the filler drew a face at all: one it
  // dropped gave no cell its depth.
  template <class Takes>
  void settleTies(uint16_t face, const ScreenFace& mine, Takes&& takes) {
    // The drawn faces before it in face order: those of the face-order pass
    // up to it, and all of the later side so far.
    const uint32_t before = uint32_t(std::lower_bound(faces_, faces_ + firstLater_, face) - faces_);
    const Box box = boxOf(mine);
    uint32_t candidate[kCandidates];
    uint32_t n = 0;
    const bool everyFace =
        !meeting(0, before, box, candidate, n) || !meeting(firstLater_, count_, box, candidate, n);
    const auto gives = [&](uint32_t i, int x, int y, int32_t z) {
      return holds(i, x, y, z) && depthAt(i, x, y) == z && takes(faces_[i]);
    };
    const auto takenBefore = [&](uint32_t i, int x, int y, int32_t z) {
      return faces_[i] < face && gives(i, x, y, z);
    };
    mine.forEachDepth(band_, [&](int x, int y, int32_t z, uint32_t& cell) {
      if (z != int32_t(cell)) return;
      if (everyFace) {
        for (uint32_t i = 0; i < count_; ++i)
          if (takenBefore(i, x, y, z)) return;
      } else {
        for (uint32_t k = 0; k < n; ++k)
          if (takenBefore(candidate[k], x, y, z)) return;
      }
      // Only a face whose differences wrap reaches the cleared depth: such
      // a cell is a later face's only if one of them gives it that depth.
      if (z == int32_t(raster::kFixedDepthClear)) {
        bool later = false;
        for (uint32_t i = 0; i < count_ && !later; ++i)
          later = faces_[i] > face && gives(i, x, y, z);
        if (!later) return;
      }
      cell += 1;
    });
  }

 private:
  static constexpr std::size_t kBoxRows = kDrawnBoxRows;
  static constexpr std::size_t kBoxStride = kDrawnBoxStride;
  static constexpr uint32_t kCandidates = 256;

  struct Box {
    int left, right, top, bottom, nearest, farthest;
  };

  static Box boxOf(const ScreenFace& c) {
    using raster::pointX, raster::pointY;
    const int xa = pointX(c.p[0]), xb = pointX(c.p[1]), xc = pointX(c.p[2]);
    const int ya = pointY(c.p[0]), yb = pointY(c.p[1]), yc = pointY(c.p[2]);
    const int za = c.z[0], zb = c.z[1], zc = c.z[2];
    Box b{std::min({xa, xb, xc}), std::max({xa, xb, xc}), std::min({ya, yb, yc}),
          std::max({ya, yb, yc}), std::min({za, zb, zc}), std::max({za, zb, zc})};
    if (b.right - b.left >= 32768 || b.farthest - b.nearest >= 32768) {
      b.left = b.nearest = INT16_MIN;
      b.right = b.farthest = INT16_MAX;
    }
    return b;
  }

  int16_t* row(std::size_t r) const { return boxes_ + r * kBoxStride; }

  // Adds to candidate[] the drawn faces first to last - 1 whose boxes meet
  // b, eight at a time; false once more than kCandidates meet it.
  bool meeting(uint32_t first, uint32_t last, const Box& b, uint32_t* candidate,
               uint32_t& n) const {
    const auto all = [](int v) { return _mm_set1_epi16(int16_t(v)); };
    const __m128i left = all(b.left), right = all(b.right), top = all(b.top),
                  bottom = all(b.bottom), nearest = all(b.nearest), farthest = all(b.farthest);
    const auto at = [&](std::size_t r, uint32_t i) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row(r) + i));
    };
    for (uint32_t i = first; i < last; i += 8) {
      const __m128i meets = _mm_andnot_si128(
          _mm_or_si128(_mm_cmpgt_epi16(at(4, i), farthest), _mm_cmpgt_epi16(nearest, at(5, i))),
          _mm_and_si128(
              _mm_and_si128(_mm_cmplt_epi16(at(0, i), right), _mm_cmplt_epi16(left, at(1, i))),
              _mm_and_si128(_mm_cmplt_epi16(at(2, i), bottom), _mm_cmplt_epi16(top, at(3, i)))));
      uint32_t lanes = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(meets, meets))) & 0xFF;
      if (last - i < 8) lanes &= (1u << (last - i)) - 1;
      for (; lanes != 0; lanes &= lanes - 1) {
        if (n == kCandidates) return false;
        candidate[n++] = i + uint32_t(std::countr_zero(lanes));
      }
    }
    return true;
  }

  // Whether cell (x, y) at depth z lies in drawn face i's box.
  bool holds(uint32_t i, int x, int y, int32_t z) const {
    if (x < row(0)[i] || x >= row(1)[i] || y < row(2)[i] || y >= row(3)[i]) return false;
    const int nearest = row(4)[i], farthest = row(5)[i];
    if (nearest == INT16_MIN && farthest == INT16_MAX) return true;
    return z >= raster::toFixed(nearest) && z <= raster::toFixed(farthest);
  }

  // Drawn face i's depth at cell (x, y), or one no depth equals where the
  // face does not reach it.
  int64_t depthAt(uint32_t i, int x, int y) const {
    raster::Target rowOnly = band_;
    rowOnly.bandTop = y;
    rowOnly.bandBottom = y + 1;
    int64_t found = INT64_MIN;
    ScreenFace(scene_, scene_.Faces[faces_[i]])
        .forEachDepth(rowOnly, [&](int at, int, int32_t z, uint32_t) {
          if (at == x) found = z;
        });
    return found;
  }

  const Scene& scene_;
  const raster::Target& band_;
  uint16_t* faces_;
  int16_t* boxes_;
  uint32_t count_ = 0, firstLater_ = 0;
};

}  // namespace face_order_detail

// Draws a band's faces, those of the later side (s.laterSide, the sign of
// their area) after all the others. A closed model turned far side first
// draws its far faces and then draws over them; put off, they find the
// near side drawn and most are left out.
//
// The frame stays what face order gives. Every cell ends with the nearest
// depth any face gives it and the colour of the first face in face order
// to give it that depth: only ties can tell two orders apart. So a face
// put off is left out only where every cell is strictly nearer, and one
// that ties a cell settles it first (DrawnFaces::settleTies).
//
// forEachFace(visit) calls visit(face) for the band's faces in face order;
// takes(face) tells whether the mode's filler draws the face at all, and
// draw(face) fills one. A face the filler drops writes nothing wherever it
// comes; it must only not settle a tie, nor count in one.
template <class ForEachFace, class Takes, class Draw>
LaterSideCount drawSideLater(const Scene& s, const raster::Target& band, int thread,
                             ForEachFace&& forEachFace, Takes&& takes, Draw&& draw) {
  face_order_detail::DrawnFaces drawn(s, band, thread);
  Scene::LaterFace* const later = s.laterFaces.get() + std::size_t(thread) * kBandFaceCapacity;
  LaterSideCount count;
  HiddenFaces hidden(s, band);
  forEachFace([&](uint16_t f) {
    const ScreenFace corners(s, s.Faces[f]);
    if (s.laterSide * corners.area() > 0) {
      later[count.later++] = {{corners.p[0], corners.p[1], corners.p[2]},
                              {corners.z[0], corners.z[1], corners.z[2]},
                              f};
      return;
    }
    if (hidden(corners)) return;
    draw(f);
    drawn.add(f, corners);
  });
  drawn.startLater();
  const HiddenTest test = hiddenTestFor(s);
  for (uint32_t i = 0; i < count.later; ++i) {
    const uint16_t f = later[i].face;
    const ScreenFace corners(later[i]);
    if (corners.hidden(test, band, raster::Ties::MayWin)) {
      ++count.hidden;
      continue;
    }
    if (!takes(f)) continue;
    // A face whose every cell already holds a nearer depth draws nothing
    // (most of a closed model's far faces along its outline, whose boxes
    // reach past it).
    const raster::DepthsMet met = corners.meetDepths(band);
    if (!met.draws && !met.ties) continue;
    if (met.ties) drawn.settleTies(f, corners, takes);
    draw(f);
    drawn.add(f, corners);
  }
  return count;
}

}  // namespace orlesk
