#pragma once
// What the OpenGL view of a crystal needs to skip work the picture never shows:
// the mesh detail a sphere or rod needs at its size on screen, and a coarse
// record of the nearest drawn surface over every pixel, so that balls and rods
// lying wholly behind what is drawn already are left out.
//
// The record is kept only for a plain orthographic view (a scale along each
// axis, no turn in the matrices: the crystal turns its own coordinates) with
// depth testing deciding what shows; otherwise nothing is culled and every
// mesh keeps its full detail.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glcoverage {

// Mesh divisions for a sphere of `pixels` radius on screen. From 8 pixels up
// it is the full 32 x 32 mesh, so pictures at ordinary sizes stay as they were;
// smaller balls take coarser meshes whose outline stays within about half a
// pixel of the round one (a ball of a few pixels needs a few dozen triangles).
struct MeshDetail {
  int slices, stacks;
  bool operator==(const MeshDetail& o) const { return slices == o.slices && stacks == o.stacks; }
};

inline MeshDetail SphereDetail(double pixels) {
  if (!(pixels < 8)) return {32, 32};
  if (pixels >= 5) return {10, 6};
  if (pixels >= 3) return {8, 5};
  return {6, 4};
}

// Rods: one band along the axis lights the same as ten (the normals do not
// change along it), so only the sides count; rods under a pixel thick take six.
inline MeshDetail RodDetail(double pixels) {
  if (!(pixels < 3)) return {10, 10};
  if (pixels >= 1) return {10, 1};
  return {6, 1};
}

// The radius of the largest ball that a latitude-longitude mesh of a sphere of
// radius r holds inside it: every face lies at least this far from the centre.
inline double InnerRadius(double r, MeshDetail d) {
  const double pi = 3.14159265358979323846;
  return r * std::cos(pi / d.slices) * std::cos(pi / d.stacks);
}

// Indices of `nearness` from the largest value to the smallest, equal values
// in their own order (a stable sort, NaN last). A radix sort of the floats'
// bits: a frame of 10^5 atoms orders more than half a million rods, which a
// comparison sort of the rod records took a tenth of the frame to do.
inline void OrderNearestFirst(const std::vector<float>& nearness, std::vector<uint32_t>& order) {
  const size_t n = nearness.size();
  thread_local std::vector<uint32_t> keys, keys2, order2;
  keys.resize(n);
  keys2.resize(n);
  order2.resize(n);
  order.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const float v = nearness[k] == 0 ? 0.0f : nearness[k];  // -0 ties with +0
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The bits in the floats' order as unsigned numbers, then reversed.
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    keys[k] = std::isnan(nearness[k]) ? 0xFFFFFFFFu : ~bits;
    order[k] = static_cast<uint32_t>(k);
  }
  std::vector<size_t> count(65537);
  for (int shift = 0; shift < 32; shift += 16) {
    std::fill(count.begin(), count.end(), 0);
    for (size_t k = 0; k < n; ++k) ++count[((keys[k] >> shift) & 0xFFFFu) + 1];
    for (size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
    for (size_t k = 0; k < n; ++k) {
      const size_t to = count[(keys[k] >> shift) & 0xFFFFu]++;
      keys2[to] = keys[k];
      order2[to] = order[k];
    }
    keys.swap(keys2);
    order.swap(order2);
  }
}

// Affine map of the view: window pixel x = ax * x + bx, y = ay * y + by (OpenGL
// window coordinates, y up), nearness to the viewer = az * z + bz.
struct ViewMap {
  double ax = 1, bx = 0, ay = 1, by = 0, az = 1, bz = 0;
  int left = 0, bottom = 0, width = 0, height = 0;  // viewport, device pixels
};

// From column-major OpenGL matrices and the viewport; false when the view is
// not a plain orthographic scale (then no ViewMap applies).
inline bool MakeViewMap(const float mv[16], const float pr[16], const int viewport[4], ViewMap& map) {
  for (int k : {1, 2, 3, 4, 6, 7, 8, 9, 11})
    if (mv[k] != 0 || pr[k] != 0) return false;
  if (!(mv[0] > 0 && mv[5] > 0 && mv[10] > 0) || mv[15] != 1 || pr[15] != 1) return false;
  if (!(pr[0] != 0 && pr[5] != 0 && pr[10] < 0)) return false;
  if (viewport[2] <= 0 || viewport[3] <= 0 || viewport[2] > 16384 || viewport[3] > 16384) return false;
  map.left = viewport[0];
  map.bottom = viewport[1];
  map.width = viewport[2];
  map.height = viewport[3];
  // Window x = (ndc x + 1) / 2 * width + left, with ndc x = pr0 (mv0 x + mv12) + pr12.
  map.ax = pr[0] * mv[0] * map.width / 2.0;
  map.bx = ((pr[0] * mv[12] + pr[12]) + 1) / 2.0 * map.width + map.left;
  map.ay = pr[5] * mv[5] * map.height / 2.0;
  map.by = ((pr[5] * mv[13] + pr[13]) + 1) / 2.0 * map.height + map.bottom;
  // The projection looks down -z in eye space: larger eye z is nearer.
  map.az = mv[10];
  map.bz = mv[14];
  return std::isfinite(map.ax) && std::isfinite(map.bx) && std::isfinite(map.ay) && std::isfinite(map.by) &&
         map.ax != 0 && map.ay != 0;
}

// The nearest drawn surface over each pixel of the viewport. Only surfaces that
// certainly cover a whole pixel are written, and a shape counts as hidden only
// when every pixel it might touch holds a surface nearer than its nearest
// point, so leaving it out cannot change a pixel.
class Coverage {
 public:
  explicit Coverage(const ViewMap& map) { Reset(map); }

  // Empties the record for a new view. The storage keeps its room: a frame's
  // record is a couple of megabytes, fresh pages cost a fault each.
  void Reset(const ViewMap& map) {
    map_ = map;
    // A record nothing was written into since it was emptied stays empty.
    const size_t pixels = static_cast<size_t>(map.width) * map.height;
    if (written_ || near_.size() != pixels) near_.assign(pixels, -std::numeric_limits<float>::infinity());
    written_ = false;
    coveredCount_ = 0;
    tilesX_ = (map.width + kTile - 1) / kTile;
    tilesY_ = (map.height + kTile - 1) / kTile;
    far_.assign(static_cast<size_t>(tilesX_) * tilesY_, -std::numeric_limits<float>::infinity());
    fresh_.assign(far_.size(), 1);
  }

  const ViewMap& map() const { return map_; }

  // Pixels per Angstrom on screen (the smaller of the two directions).
  double PixelsPerUnit() const { return std::min(std::fabs(map_.ax), std::fabs(map_.ay)); }

  // A ball of radius r at (x, y, z): nothing of it shows.
  bool BallHidden(double x, double y, double z, double r) const {
    const double cx = map_.ax * x + map_.bx, cy = map_.ay * y + map_.by;
    const double rx = std::fabs(map_.ax) * r, ry = std::fabs(map_.ay) * r;
    return BoxHidden(cx - rx, cx + rx, cy - ry, cy + ry, map_.az * (z + r) + map_.bz);
  }

  // A rod of radius r from a to b.
  bool RodHidden(const double a[3], const double b[3], double r) const {
    const double x0 = std::min(a[0], b[0]) - r, x1 = std::max(a[0], b[0]) + r;
    const double y0 = std::min(a[1], b[1]) - r, y1 = std::max(a[1], b[1]) + r;
    const double front = std::max(a[2], b[2]) + r;
    double px0 = map_.ax * x0 + map_.bx, px1 = map_.ax * x1 + map_.bx;
    double py0 = map_.ay * y0 + map_.by, py1 = map_.ay * y1 + map_.by;
    if (px0 > px1) std::swap(px0, px1);
    if (py0 > py1) std::swap(py0, py1);
    return BoxHidden(px0, px1, py0, py1, map_.az * front + map_.bz);
  }

  // A flat piece lying within [x0, x1] x [y0, y1] whose nearest point is at
  // depth `front`: nothing of it shows. Not counted in CoveredCount (a piece
  // of a drawn shape is not a shape left out).
  bool PieceHidden(double x0, double x1, double y0, double y1, double front) const {
    double px0 = map_.ax * x0 + map_.bx, px1 = map_.ax * x1 + map_.bx;
    double py0 = map_.ay * y0 + map_.by, py1 = map_.ay * y1 + map_.by;
    if (px0 > px1) std::swap(px0, px1);
    if (py0 > py1) std::swap(py0, py1);
    return BoxHidden(px0, px1, py0, py1, map_.az * front + map_.bz, false);
  }

  // Takes the depth buffer of the viewport as the record (window depths 0 to
  // 1, rows from the bottom): what is drawn is then known to the pixel, rods
  // included. `p10` and `p14` are the projection's depth row; `margin` (eye
  // units) is taken off for the buffer's and the transform's rounding.
  void LoadDepth(const float* depth, double p10, double p14, double margin) {
    if (!(p10 < 0)) return;
    written_ = true;
    const size_t n = near_.size();
    for (size_t k = 0; k < n; ++k) {
      const float d = depth[k];
      // The cleared buffer (1) holds nothing.
      near_[k] = d >= 1.0f ? -std::numeric_limits<float>::infinity()
                           : static_cast<float>((2.0 * d - 1.0 - p14) / p10 - margin);
    }
    std::fill(far_.begin(), far_.end(), -std::numeric_limits<float>::infinity());
    std::fill(fresh_.begin(), fresh_.end(), 0);
  }

  // Records a drawn ball: `inner` is the radius of the ball its mesh holds.
  void CoverBall(double x, double y, double z, double inner) {
    if (!(inner > 0)) return;
    const double cx = map_.ax * x + map_.bx, cy = map_.ay * y + map_.by;
    const double rx = std::fabs(map_.ax) * inner, ry = std::fabs(map_.ay) * inner;
    const double cn = map_.az * z + map_.bz, rz = map_.az * inner;
    // A ball at no finite depth covers nothing: its surface would come out
    // NaN, which a tile's bound passes over while a pixel's test fails on it,
    // so that a ball the record does not hide could be left out.
    if (!std::isfinite(cn) || !std::isfinite(rz)) return;
    if (!(cx + rx >= map_.left && cx - rx <= map_.left + map_.width && cy + ry >= map_.bottom &&
          cy - ry <= map_.bottom + map_.height))
      return;  // off the viewport (or not a number)
    written_ = true;
    const int i0 = Column(cx - rx), i1 = Column(cx + rx);
    const int j0 = Row(cy - ry), j1 = Row(cy + ry);
    // The pixel corner farthest from the centre decides: its squared distance
    // across, per column, is the same on every row. Worked in float, four
    // pixels at a time: the surface is lowered by the float rounding's worst
    // (a millionth of the depth's size, far inside the margin), and a pixel
    // counts as inside only a millionth inside the disc.
    const int n = i1 - i0 + 1;
    thread_local std::vector<float> across;
    across.resize(static_cast<size_t>(n) + 3);
    for (int i = i0; i <= i1; ++i) {
      const double x0 = (i + map_.left - cx) / rx, x1 = (i + 1 + map_.left - cx) / rx;
      across[static_cast<size_t>(i - i0)] = static_cast<float>(std::max(x0 * x0, x1 * x1));
    }
    const double lift = cn - kMargin * map_.az;
    const float base = static_cast<float>(lift - std::ldexp(std::fabs(lift) + std::fabs(rz), -20));
    const float height = static_cast<float>(rz);
    constexpr float kInside = 1.0f - 1.0f / (1 << 20);
    for (int j = j0; j <= j1; ++j) {
      const double y0 = (j + map_.bottom - cy) / ry, y1 = (j + 1 + map_.bottom - cy) / ry;
      const double vy = std::max(y0 * y0, y1 * y1);
      if (vy >= 1) continue;
      SurfaceRow(&near_[static_cast<size_t>(j) * map_.width] + i0, across.data(), n, static_cast<float>(vy), base,
                 height, kInside);
    }
    // The tiles' nearest-surface bounds still hold (surfaces only come
    // nearer) but may now be raised.
    for (int tj = j0 / kTile; tj <= j1 / kTile; ++tj)
      std::fill_n(&fresh_[static_cast<size_t>(tj) * tilesX_ + i0 / kTile], i1 / kTile - i0 / kTile + 1, 0);
  }

  // Balls and rods found hidden behind recorded surfaces since the last Reset
  // (those off the viewport not counted).
  size_t CoveredCount() const { return coveredCount_; }

 private:
  static constexpr double kMargin = 2e-3;  // Angstrom

  // One row of a ball's pixels: each raised to base + height sqrt(1 - d),
  // d = across + vy, where d < inside.
  static void SurfaceRow(float* row, const float* across, int n, float vy, float base, float height, float inside) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 vy4 = _mm_set1_ps(vy), base4 = _mm_set1_ps(base), height4 = _mm_set1_ps(height);
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), inside4 = _mm_set1_ps(inside);
    for (; i + 4 <= n; i += 4) {
      const __m128 current = _mm_loadu_ps(row + i);
      const __m128 d = _mm_add_ps(_mm_loadu_ps(across + i), vy4);
      const __m128 in = _mm_cmplt_ps(d, inside4);
      const __m128 surface = _mm_add_ps(base4, _mm_mul_ps(height4, _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(one, d), zero))));
      const __m128 raised = _mm_max_ps(current, surface);
      _mm_storeu_ps(row + i, _mm_or_ps(_mm_and_ps(in, raised), _mm_andnot_ps(in, current)));
    }
#endif
    for (; i < n; ++i) {
      const float d = across[i] + vy;
      if (!(d < inside)) continue;
      row[i] = std::max(row[i], base + height * std::sqrt(std::max(1.0f - d, 0.0f)));
    }
  }

  // The pixel column (row) holding window x (y), clamped into the viewport
  // before any conversion to int. Callers pass no NaN; after the clamp the
  // value is not negative, where the conversion's truncation is the floor
  // (without a call to floor, which this target does not inline).
  int Column(double x) const { return static_cast<int>(std::clamp(x - map_.left, 0.0, map_.width - 1.0)); }
  int Row(double y) const { return static_cast<int>(std::clamp(y - map_.bottom, 0.0, map_.height - 1.0)); }

  // Every pixel the box [x0, x1] x [y0, y1] touches holds a surface nearer than `front`.
  bool BoxHidden(double x0, double x1, double y0, double y1, double front, bool count = true) const {
    if (!(x0 <= x1 && y0 <= y1) || !std::isfinite(front)) return false;
    // Wholly outside the viewport: clipped away, nothing shows.
    if (x1 < map_.left || y1 < map_.bottom || x0 > map_.left + map_.width || y0 > map_.bottom + map_.height)
      return true;
    const int i0 = Column(x0), i1 = Column(x1);
    const int j0 = Row(y0), j1 = Row(y1);
    // The middle row first: a shape that shows usually shows there.
    const int mid = (j0 + j1) / 2;
    const float frontF = static_cast<float>(front);
    // Compared in float, four pixels at a time: the float nearest to `front`
    // parts the record's floats as `front` does.
    auto covered = [&](int j, int from, int to) {
      const float* row = &near_[static_cast<size_t>(j) * map_.width];
      int i = from;
#if defined(__SSE2__)
      const __m128 front4 = _mm_set1_ps(frontF);
      for (; i + 4 <= to + 1; i += 4)
        if (_mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(row + i), front4)) != 0xF) return false;
#endif
      for (; i <= to; ++i)
        if (!(row[i] > frontF)) return false;
      return true;
    };
    if (!covered(mid, i0, i1)) return false;
    // Then tile by tile: a tile whose every pixel is nearer needs no look at
    // its pixels (a hidden ball of 50 pixels across is 40 tiles, not 2500 pixels).
    for (int tj = j0 / kTile; tj <= j1 / kTile; ++tj)
      for (int ti = i0 / kTile; ti <= i1 / kTile; ++ti) {
        const size_t t = static_cast<size_t>(tj) * tilesX_ + ti;
        if (far_[t] > front) continue;
        if (!fresh_[t]) {
          far_[t] = TileFar(ti, tj);
          fresh_[t] = 1;
          if (far_[t] > front) continue;
        }
        for (int j = std::max(j0, tj * kTile); j <= std::min(j1, tj * kTile + kTile - 1); ++j)
          if (!covered(j, std::max(i0, ti * kTile), std::min(i1, ti * kTile + kTile - 1))) return false;
      }
    if (count) ++coveredCount_;
    return true;
  }

  // The farthest of the nearest surfaces over a tile's pixels.
  float TileFar(int ti, int tj) const {
    float far = std::numeric_limits<float>::infinity();
    const int i0 = ti * kTile, i1 = std::min(map_.width, (ti + 1) * kTile);
    const int j1 = std::min(map_.height, (tj + 1) * kTile);
#if defined(__SSE2__)
    static_assert(kTile == 8, "a whole tile row is two groups of four");
    if (i1 - i0 == kTile) {
      __m128 m = _mm_set1_ps(far);
      for (int j = tj * kTile; j < j1; ++j) {
        const float* row = &near_[static_cast<size_t>(j) * map_.width + i0];
        m = _mm_min_ps(_mm_loadu_ps(row), m);
        m = _mm_min_ps(_mm_loadu_ps(row + 4), m);
      }
      m = _mm_min_ps(m, _mm_movehl_ps(m, m));
      m = _mm_min_ss(m, _mm_shuffle_ps(m, m, 1));
      return _mm_cvtss_f32(m);
    }
#endif
    for (int j = tj * kTile; j < j1; ++j) {
      const float* row = &near_[static_cast<size_t>(j) * map_.width];
      for (int i = i0; i < i1; ++i) far = std::min(far, row[i]);
    }
    return far;
  }

  static constexpr int kTile = 8;
  ViewMap map_;
  std::vector<float> near_;
  // Per tile of kTile x kTile pixels: a bound below every pixel's nearest
  // surface, exact where `fresh_` (worked out when first asked: a cache).
  mutable std::vector<float> far_;
  mutable std::vector<uint8_t> fresh_;
  int tilesX_ = 0, tilesY_ = 0;
  bool written_ = true;
  mutable size_t coveredCount_ = 0;
};

// Whether a crowded frame fills the covering record with its balls. Filling
// costs a pass over every drawn ball's pixels and pays only where balls hide
// balls (a space-filling block hides nine in ten, a ball-and-stick block few):
// a frame records when the scene or the scale is new, when the last recorded
// frame found at least a sixteenth of the balls it looked up covered, and every
// sixteenth frame besides, so that a turn that begins to hide them is noticed.
// An empty record changes no pixel: it only leaves out what the depth test hides.
class RecordChoice {
 public:
  static constexpr int kProbeEvery = 16;
  enum class Mode { kChoose, kAlways, kNever };

  bool Decide(const void* scene, size_t balls, const ViewMap& map) {
    const bool same = scene == scene_ && balls == balls_ && map.ax == last_.ax && map.ay == last_.ay &&
                      map.az == last_.az && map.width == last_.width && map.height == last_.height;
    scene_ = scene;
    balls_ = balls;
    last_ = map;
    if (!same) pays_ = true;
    record_ = mode_ == Mode::kAlways || (mode_ == Mode::kChoose && (pays_ || ++sinceRecord_ >= kProbeEvery));
    if (record_) sinceRecord_ = 0;
    return record_;
  }
  // After a recorded frame: `looked` balls looked up, `covered` of them found hidden.
  void Found(size_t looked, size_t covered) {
    if (record_) pays_ = covered * 16 >= looked;
  }
  bool LastRecorded() const { return record_; }
  // For tests: record always, never, or as the frames show.
  void Force(Mode mode) { mode_ = mode; }

 private:
  const void* scene_ = nullptr;
  size_t balls_ = 0;
  ViewMap last_;
  bool pays_ = true, record_ = true;
  int sinceRecord_ = 0;
  Mode mode_ = Mode::kChoose;
};

// The drawing thread's choice, kept from frame to frame.
inline RecordChoice& FrameRecordChoice() {
  thread_local RecordChoice choice;
  return choice;
}

}  // namespace glcoverage
