// The cut of a cross-section: the slab frame of the zone (the crystal's own
// cross-section frame), the cells the slab overlaps, and every unit-cell atom
// of those cells that falls inside the slab box.
//
// The positions are computed in single precision exactly as the crystal's own
// cross-section view computes them, so that atoms on the faces of the box are
// kept or dropped alike in both.

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/LargeArrayAllocator.h"
#include "core/TCoordinationShape.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "interface/DepthSort.h"
#include "interface/TCrossSection.h"

namespace {

bool Finite(const TVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const TMatrix& m) {
  return std::all_of(m.m, m.m + 16, [](double d) { return std::isfinite(d); });
}

// A kept atom before the records are made: its slab position and its unit-cell atom.
struct KeptAtom {
  float s[3];
  int32_t cellAtom;
};
// A million-atom cut keeps tens of megabytes of these: on huge pages.
using KeptAtoms = std::vector<KeptAtom, LargeArrayAllocator<KeptAtom>>;

void RefuseSize(float W, float H, float D, double atoms) {
  PutMessage(QStringLiteral("A cross-section of %1 x %2 x %3 A of this crystal would hold about %4 atoms; "
                            "at most %5 are allowed. Choose a smaller size.")
                 .arg(double(W), 0, 'g', 6)
                 .arg(double(H), 0, 'g', 6)
                 .arg(double(D), 0, 'g', 6)
                 .arg(atoms, 0, 'f', 0)
                 .arg(TCrossSection::kMaxAtoms));
}

}  // namespace

void TCrossSection::SetXtalToXSection(TVector& zone, TVector& g, TMatrix& M, TVector& X, TVector& Y) {
  crystal->SetXtalToXSection(zone, g, M, X, Y);
}

bool TCrossSection::SetFieldOfViewAxes(TVector& zone, TMatrix& M) {
  const float repeat = ZoneRepeatDistance(*crystal, zone);
  const float D = viewRecord.useFixedDepth ? viewRecord.depth : repeat;
  if (!(D > 0) || !std::isfinite(D)) return false;
  viewExtent[2] = D;
  const double repeats = repeat > 0 ? double(D) / double(repeat) : 0;
  depthIsWholeRepeats = repeats > 0.5 && std::fabs(repeats - std::round(repeats)) < 1e-4 * repeats;
  SlabCellRange(M, viewExtent[0], viewExtent[1], D, cellRange);
  return true;
}

void TCrossSection::CreateCrossSectionViewAtoms(int count) {
  inquiredAtom = nullptr;
  selectedAtoms.clear();
  screenAtomCount = 0;
  // Arrays that hold the new cut without wasting much are kept: a recut of
  // about the same size then neither frees nor touches fresh memory.
  const bool fits = screenAtoms && viewAtoms && screenAtomCapacity >= count &&
                    screenAtomCapacity <= 2 * int64_t(count) + 4096;
  if (fits) return;
  screenAtoms.reset();
  viewAtoms.reset();
  screenAtomCapacity = 0;
  if (count <= 0) return;
  // Default-initialised, not value-initialised: an SAtom would be zero-filled
  // before its constructor runs, one more pass over hundreds of megabytes for
  // a large cut, and the cut writes every field the view reads anyway.
  viewAtoms.reset(new TAtom[static_cast<size_t>(count)]);
  screenAtoms.reset(new SAtom[static_cast<size_t>(count)]);
  screenAtomCapacity = count;
}

bool TCrossSection::CreateXtalXSection(TVector zone, float W, float H, bool checkOnly) {
  if (!crystal) return false;
  zone.t = 0;
  if (!(W > 0 && H > 0) || !std::isfinite(W) || !std::isfinite(H)) {
    PutMessage("The width and the height of a cross-section must be positive numbers.");
    return false;
  }
  TMatrix cartesian;
  TransposeMatrix(crystal->tMatrix, cartesian);
  const TVector direction = cartesian * zone;
  if (!Finite(zone) || !(direction.length() > 1e-9)) {
    PutMessage(QStringLiteral("The zone axis [%1 %2 %3] gives no viewing direction.")
                   .arg(zone.x, 0, 'g', 6)
                   .arg(zone.y, 0, 'g', 6)
                   .arg(zone.z, 0, 'g', 6));
    return false;
  }
  TVector g;
  TMatrix M;
  TVector X, Y;
  bool framed = crystal->FindShortestGVector(zone, g);
  // A g-vector that is not across the zone (a zone with fractional indices) gives no frame.
  if (framed) {
    SetXtalToXSection(zone, g, M, X, Y);
    framed = Finite(M) && Finite(X) && std::fabs(X.length() - 1) < 1e-6;
  }
  if (!framed) {
    PutMessage("Failed to find the shortest g-vector for the zone");
    return false;
  }
  const double LX = crystal->LengthOfRealVector(X), LY = crystal->LengthOfRealVector(Y);

  // The depth and the cells; nothing of the object changes before the cut is known to fit.
  const float oldExtent[3] = {viewExtent[0], viewExtent[1], viewExtent[2]};
  const float oldRange[6] = {cellRange[0], cellRange[1], cellRange[2], cellRange[3], cellRange[4], cellRange[5]};
  viewExtent[0] = W, viewExtent[1] = H;
  const bool deep = SetFieldOfViewAxes(zone, M);
  const float D = viewExtent[2];
  auto restore = [&] {
    std::copy(oldExtent, oldExtent + 3, viewExtent);
    std::copy(oldRange, oldRange + 6, cellRange);
  };
  if (!deep) {
    restore();
    PutMessage("The depth of a cross-section must be a positive number.");
    return false;
  }
  const int cellAtoms = crystal->viewAtoms ? std::max(0, crystal->numAtoms) : 0;
  const float* r = cellRange;
  const double na = double(r[3]) - r[0] + 1, nb = double(r[4]) - r[1] + 1;
  const double columns = na * nb * cellAtoms;
  const double expected = crystal->volume > 0 ? double(W) * H * D / crystal->volume * cellAtoms : columns;
  // Far more columns of cells than atoms kept only for slabs the range cannot
  // frame well; refused as well, since the visit alone would take minutes.
  if (!(expected <= double(kMaxAtoms)) || !(columns <= 200.0 * double(kMaxAtoms))) {
    restore();
    RefuseSize(W, H, D, std::isfinite(expected) ? expected : columns);
    return false;
  }
  if (checkOnly) {
    restore();
    return true;
  }

  // The lattice offset: the remainder of W/2 - LX/2 after whole multiples of LX.
  const float start = float(W / 2 - LX / 2);
  const float lx = float(LX);
  const float tx = lx > 0 ? start - lx * std::trunc(start / lx) : 0.0f;
  const double offset[3] = {tx, -LY / 2, 0};

  // F = (M^-1)^T takes fractional coordinates into the slab.
  TMatrix inverse, F;
  InvertMatrix(M, inverse);
  TransposeMatrix(inverse, F);
  float f32[3][3];
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) f32[row][col] = float(F(row, col));
  const float t[3] = {float(offset[0]), float(offset[1]), float(offset[2])};

  // For each column of cells (a, b) and each unit-cell atom, only the c
  // indices whose copy can lie in the slab (with a cell and a little to spare
  // each way) are visited: a wide slab down a tilted zone then costs the atoms
  // it keeps, not the cells of its box. The visit keeps the order a, b, c, atom
  // and the single-precision test of every candidate.
  const double lo[3] = {0, -H / 2.0, 0}, hi[3] = {W, H / 2.0, D};
  double tolerance[3];
  for (int row = 0; row < 3; ++row) tolerance[row] = 1e-3 * std::max({std::fabs(lo[row]), hi[row], 1.0});
  // checkBoundary snaps values within 1e-4 of a limit (relative) onto it.
  const float margin[3] = {1e-3f * W, 1e-3f * (H / 2), 1e-3f * D};
  // The atoms on both depth faces come on top of the volume's share: a slab one
  // repeat deep keeps about 1.5 times it down fcc [001], 7/6 down diamond [111].
  // Room reserved but not used is never touched; a list that outgrows it is
  // copied into fresh memory twice its size.
  KeptAtoms kept;
  kept.reserve(size_t(std::min(expected * 1.6 + 64, double(kMaxAtoms) + 1)));
  const TAtom* cell = crystal->viewAtoms.get();
  std::vector<int> first(size_t(std::max(cellAtoms, 1))), last(size_t(std::max(cellAtoms, 1)));
  for (float i = r[0]; r[3] >= i; i += 1) {
    for (float j = r[1]; r[4] >= j; j += 1) {
      int kFirst = INT32_MAX, kLast = INT32_MIN;
      for (int n = 0; n < cellAtoms; ++n) {
        double kMin = r[2], kMax = r[5];
        for (int row = 0; row < 3 && kMin <= kMax; ++row) {
          const double base = F(row, 0) * (cell[n].x + i) + F(row, 1) * (cell[n].y + j) + F(row, 2) * cell[n].z +
                              offset[row];
          const double step = F(row, 2);
          const double low = lo[row] - tolerance[row], high = hi[row] + tolerance[row];
          if (std::fabs(step) < 1e-12) {
            if (base < low || base > high) kMax = kMin - 1;
            continue;
          }
          double a = (low - base) / step, b = (high - base) / step;
          if (a > b) std::swap(a, b);
          kMin = std::max(kMin, std::floor(a) - 1);
          kMax = std::min(kMax, std::ceil(b) + 1);
        }
        first[n] = int(kMin), last[n] = int(kMax);
        if (kMin <= kMax) kFirst = std::min(kFirst, first[n]), kLast = std::max(kLast, last[n]);
      }
      for (float k = float(kFirst); float(kLast) >= k; k += 1) {
        for (int n = 0; n < cellAtoms; ++n) {
          if (k < first[n] || k > last[n]) continue;
          const float f[3] = {float(cell[n].x + i), float(cell[n].y + j), float(cell[n].z + k)};
          KeptAtom a;
          for (int row = 0; row < 3; ++row)
            a.s[row] = f32[row][0] * f[0] + f32[row][1] * f[1] + f32[row][2] * f[2] + t[row];
          // Far enough outside that the snap onto a face cannot bring it in.
          if (!(a.s[0] >= -margin[0] && a.s[0] <= W + margin[0] && a.s[1] >= -H / 2 - margin[1] &&
                a.s[1] <= H / 2 + margin[1] && a.s[2] >= -margin[2] && a.s[2] <= D + margin[2]))
            continue;
          checkBoundary(&a.s[0], W);
          checkBoundary(&a.s[1], H / 2);
          checkBoundary(&a.s[2], D);
          if (!(a.s[0] >= 0 && a.s[0] <= W && a.s[1] >= -H / 2 && a.s[1] <= H / 2 && a.s[2] >= 0 && a.s[2] <= D))
            continue;
          if (kept.size() >= size_t(kMaxAtoms)) {
            restore();
            RefuseSize(W, H, D, expected);
            return false;
          }
          a.cellAtom = n;
          kept.push_back(a);
        }
      }
    }
  }

  // The cut fits: it becomes the object's.
  zoneAxis = zone;
  crystal->zoneAxis = zone;
  std::copy(offset, offset + 3, latticeOffset);
  TransposeMatrix(M, slabToFractional);
  slabNormalToHKL = inverse;

  // The view: the slab fitted to the display, unrotated. Set before the atoms
  // are made, which go onto the screen as they are made.
  const int cx = displayWidth / 2, cy = displayHeight / 2;
  const double extent = std::max(W, H);
  const float sx = float(0.9 * displayWidth / extent), sy = float(0.9 * displayHeight / extent);
  scale = float(std::min(sx, sy) * magnification);
  slabScreenRect = SlabScreenRect(cx, cy, scale, W, H);
  viewOrigin = TVector(cx, cy, 0, 0);
  disRotMatrix = TMatrix();
  // Views derived from the copy (its reciprocal lattice) share the slab's orientation.
  crystal->abcToXYZMatrix = F;
  crystal->disRotMatrix = disRotMatrix;
  abcToXYZMatrix = TMatrix();

  // In depth order already, so the records need not move again.
  KeptAtoms scratch;
  const KeptAtom* sorted = SortOnDepth(kept, scratch, [](const KeptAtom& a) { return a.s[2]; });
  const int count = int(kept.size());
  // One record per unit-cell atom to copy from: no polyhedron, drawn normally.
  std::vector<TAtom> prototypes(cell, cell + cellAtoms);
  for (TAtom& p : prototypes) p.drawingState = kDrawNormal;
  CreateCrossSectionViewAtoms(count);
  // One pass over the large tables: each screen atom is placed on the screen
  // and into its depth layer as it is made, as later passes of
  // SetScreenPositions and CreateLayers would place it.
  ScreenMapping screen = CurrentScreenMapping();
  FreeLayerList();
  DepthLayer* tail = nullptr;
  for (int m = 0; m < count; ++m) {
    const KeptAtom& a = sorted[m];
    TAtom& record = viewAtoms[m];
    record = prototypes[a.cellAtom];
    record.coordinationShape.reset();  // a kept slot may hold one of the last cut
    record.x = a.s[0], record.y = a.s[1], record.z = a.s[2];
    SAtom& s = screenAtoms[m];
    s.viewIndex = m;
    s.atom = record;
    s.atom.coordinationShape.reset();
    s.sourceAtom = nullptr;
    s.selected = false;
    s.crystal = this;
    s.viewX = a.s[0], s.viewY = a.s[1], s.viewZ = a.s[2];
    s.drawingState = kDrawNormal;
    screen.Place(s);
    AddToDepthLayers(tail, m, a.s[2]);  // the screen atom's drawDepth
  }
  screenAtomCount = count;
  SetDepthRange(screen);
  NameDepthLayers();
  kept = KeptAtoms();
  scratch = KeptAtoms();

  // The atoms are new and already in depth order: only the overlay objects go.
  if (objectList) objectList->RemoveAllObjects();
  if (pasteBuffer) SetPasteBufferScreenPositions();
  UpdateWindow();
  return true;
}
