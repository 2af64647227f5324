// TCrystal: the drawable atoms of the displayed block of unit cells and the
// outline faces of the block. These belong to the crystal view, but they are
// members of TCrystal that the crystal model itself calls (constructors, Update,
// SetSpacegroup, the P1 conversion), so they live here: a view library linked
// above the crystal library cannot supply them without a link cycle.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/ElementTables.h"
#include "core/Numerics.h"
#include "core/Parts.h"
#include "core/TCoordinationShape.h"
#include "crystal/ScreenBondCache.h"
#include "crystal/DepthOrder.h"
#include "crystal/FarFaceCopies.h"
#include "crystal/TCrystal.h"

namespace {
constexpr double kZeroTolerance = 1e-5;   // block coordinates that count as 0
constexpr double kFaceTolerance = 0.001;  // cell coordinates on a near face
}  // namespace

int TCrystal::CalculateNumFaceAtoms() {
  int extra = 0;
  if (asDeposited) return 0;  // a deposited model's atoms are not closed on faces
  for (int i = 0; i < numAtoms && viewAtoms; ++i) {
    const TAtom& atom = viewAtoms[i];
    int zeros = (std::fabs(atom.x) < kFaceTolerance) + (std::fabs(atom.y) < kFaceTolerance) +
                (std::fabs(atom.z) < kFaceTolerance);
    extra += zeros == 1 ? 1 : zeros == 2 ? 3 : zeros == 3 ? 7 : 0;
  }
  return extra;
}

void TCrystal::SetUCellFaces() {
  if (!unitCellFaces) unitCellFaces = std::make_unique<UCellFace[]>(kUnitCellFaces);
  const double A = na, B = nb, C = nc;
  const double corners[6][4][3] = {
      {{0, 0, 0}, {0, B, 0}, {A, B, 0}, {A, 0, 0}},  // c = 0
      {{0, 0, 0}, {A, 0, 0}, {A, 0, C}, {0, 0, C}},  // b = 0
      {{0, 0, 0}, {0, 0, C}, {0, B, C}, {0, B, 0}},  // a = 0
      {{0, 0, C}, {A, 0, C}, {A, B, C}, {0, B, C}},  // c = nc
      {{A, 0, 0}, {A, B, 0}, {A, B, C}, {A, 0, C}},  // a = na
      {{A, B, 0}, {0, B, 0}, {0, B, C}, {A, B, C}},  // b = nb
  };
  const TMatrix& M = abcToXYZMatrix;
  const double s = scale;
  for (int f = 0; f < kUnitCellFaces; ++f) {
    UCellFace& face = unitCellFaces[f];
    float centre[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k)
      for (int axis = 0; axis < 3; ++axis) centre[axis] += static_cast<float>(corners[f][k][axis]) / 4.0f;
    for (int axis = 0; axis < 3; ++axis) face.centre[axis] = centre[axis];
    for (int k = 0; k < 4; ++k) {
      const double* p = corners[f][k];
      for (int row = 0; row < 3; ++row)
        face.corners[k][row] = s * (M(row, 0) * p[0] + M(row, 1) * p[1] + M(row, 2) * p[2]) + M(row, 3);
    }
    double e1[3], e2[3];
    for (int axis = 0; axis < 3; ++axis) {
      e1[axis] = face.corners[1][axis] - face.corners[0][axis];
      e2[axis] = face.corners[2][axis] - face.corners[1][axis];
    }
    face.normal[0] = e1[1] * e2[2] - e1[2] * e2[1];
    face.normal[1] = e1[2] * e2[0] - e1[0] * e2[2];
    face.normal[2] = e1[0] * e2[1] - e1[1] * e2[0];
    for (int k = 0; k < 4; ++k) {
      face.corners[k][0] += displayRect.left();
      face.corners[k][1] -= displayRect.top();
    }
  }
  SortFaces();
}

namespace {

// One screen atom of the view: view atom `index` at cell position (x, y, z).
void FillScreenAtom(TCrystal& crystal, SAtom& atom, double x, double y, double z, double viewScale, long index,
                    double radius) {
  const TAtom& entry = crystal.viewAtoms[index];
  double drawnRadius;
  if (radius > 0) {
    drawnRadius = radius * crystal.atomSizeFactor;
  } else {
    int zIndex = entry.atomicNumber - 1;
    drawnRadius = (zIndex >= 0 && zIndex < kElementTableSize ? gCovRad[zIndex] : 1.0f) * crystal.atomSizeFactor;
  }
  atom.atom.coordinationShape.reset();
  atom.atom = entry;
  atom.atom.x = x;
  atom.atom.y = y;
  atom.atom.z = z;
  if (entry.coordinationShape)
    atom.atom.coordinationShape = std::make_unique<TCoordinationShape>(entry.coordinationShape.get());
  const TMatrix& M = crystal.abcToXYZMatrix;
  float vx = static_cast<float>(M(0, 0) * x + M(0, 1) * y + M(0, 2) * z);
  float vy = static_cast<float>(M(1, 0) * x + M(1, 1) * y + M(1, 2) * z);
  float vz = static_cast<float>(M(2, 0) * x + M(2, 1) * y + M(2, 2) * z);
  atom.viewX = vx;
  atom.viewY = vy;
  atom.viewZ = vz;
  const int H = crystal.displayRect.bottom() - crystal.displayRect.top() + 1;
  atom.screenX = viewScale * vx + M(0, 3);
  atom.screenY = H - (viewScale * vy + M(1, 3));
  atom.screenDepth = viewScale * vz + M(2, 3);
  atom.screenRadius = static_cast<int32_t>(drawnRadius * viewScale);
  atom.viewIndex = static_cast<int32_t>(index);
  atom.crystal = &crystal;
  atom.drawingState = entry.drawingState;
  atom.sourceAtom = nullptr;
  atom.selected = false;
}

}  // namespace

void TCrystal::AddViewAtom(double x, double y, double z, double /*perspective*/, double viewScale, long index,
                           double radius, RGBColorF* /*color*/) {
  if (!screenAtoms || screenAtomCount >= screenAtomSlots || !viewAtoms || index < 0 || index >= numAtoms) return;
  FillScreenAtom(*this, screenAtoms[screenAtomCount], x, y, z, viewScale, index, radius);
  ++screenAtomCount;
}

int TCrystal::ViewAtomCount() {
  if (!viewAtoms) return 0;
  return static_cast<int>(std::max<long>(0, std::min<long>(numAtoms, cellAtomCapacity)));
}

void TCrystal::CreateUnitCellViewAtoms() {
  if (showPlane) CreatePlane();
  SetUCellFaces();
  screenAtomCount = 0;
  inquiredAtom = nullptr;
  if (!screenAtoms || !viewAtoms) return;
  // The atoms the walk below meets, in its order, as many as there are room:
  // each view atom in each cell, then its copies on the far faces.
  struct Made {
    double x, y, z, radius;
    int32_t index;
  };
  std::vector<Made> made;
  std::vector<float> depth;
  const size_t room = static_cast<size_t>(std::max(screenAtomSlots, 0));
  const TMatrix& M = abcToXYZMatrix;
  // The depth the drawing sorts by: the atom's viewZ, as FillScreenAtom makes it.
  auto depthOf = [&M](const Made& m) { return static_cast<float>(M(2, 0) * m.x + M(2, 1) * m.y + M(2, 2) * m.z); };
  auto add = [&](double x, double y, double z, int l, double r) {
    if (made.size() >= room) return;
    made.push_back({x, y, z, r, l});
    depth.push_back(depthOf(made.back()));
  };
  auto clean = [](float v) { return std::fabs(v) < kZeroTolerance ? 0.0f : v; };
  // View atom l in cell (k, j, i): its place and drawn radius.
  auto placed = [&](int l, int k, int j, int i) {
    const TAtom& entry = viewAtoms[l];
    const float x = clean(static_cast<float>(entry.x + k));
    const float y = clean(static_cast<float>(entry.y + j));
    const float z = clean(static_cast<float>(entry.z + i));
    return Made{x, y, z, static_cast<float>(entry.radius), l};
  };
  // A deposited model has no copies on the far faces: walk entry w is view
  // atom w % numAtoms of cell w / numAtoms. Its walk keeps the depths alone;
  // the fill places each atom again from its view atom, read there anyway.
  int64_t walked = 0;
  const int64_t cells = int64_t(std::max<short>(na, 0)) * std::max<short>(nb, 0) * std::max<short>(nc, 0);
  auto walkEntry = [&](int64_t w) {
    if (w < numAtoms) return placed(static_cast<int>(w), 0, 0, 0);
    const int64_t cell = w / numAtoms;
    return placed(static_cast<int>(w % numAtoms), static_cast<int>(cell % na), static_cast<int>(cell / na % nb),
                  static_cast<int>(cell / na / nb));
  };
  if (asDeposited) {
    walked = numAtoms > 0 ? std::min<int64_t>(int64_t(room), cells * numAtoms) : 0;
    depth.resize(static_cast<size_t>(walked));
    const int walkParts = PartsFor(static_cast<long>(walked), 20000);
    RunParts(walkParts, [&](int part) {
      const int64_t last = PartBegin(static_cast<long>(walked), walkParts, part + 1);
      int64_t s = PartBegin(static_cast<long>(walked), walkParts, part);
      // The cell and the atom are found by division once a part and then
      // counted on: a division an atom costs more than placing it.
      int64_t cell = s / numAtoms;
      int l = static_cast<int>(s % numAtoms);
      while (s < last) {
        const int k = static_cast<int>(cell % na), j = static_cast<int>(cell / na % nb), i = static_cast<int>(cell / na / nb);
        const int end = static_cast<int>(std::min<int64_t>(numAtoms, l + (last - s)));
        for (; l < end; ++l, ++s) depth[static_cast<size_t>(s)] = depthOf(placed(l, k, j, i));
        ++cell;
        l = 0;
      }
    });
  } else {
    made.reserve(std::min<size_t>(room, static_cast<size_t>(std::max<int64_t>(ClosedBlockAtomCount(na, nb, nc), 0))));
    depth.reserve(made.capacity());
    for (int i = 0; i < nc; ++i)
      for (int j = 0; j < nb; ++j)
        for (int k = 0; k < na; ++k)
          for (int l = 0; l < numAtoms; ++l) {
            const Made m = placed(l, k, j, i);
            add(m.x, m.y, m.z, l, m.radius);
            ForEachFarFaceCopy(m.x, m.y, m.z, na, nb, nc,
                               [&](double fx, double fy, double fz) { add(fx, fy, fz, l, m.radius); });
          }
    walked = static_cast<int64_t>(made.size());
  }
  // Each atom goes straight to its place in the drawing order (the order a
  // stable sort by depth gives), numbered by its place in the walk for what is
  // kept across turns.
  const int count = static_cast<int>(walked);
  std::vector<int32_t> order;
  StableDepthOrder(depth.data(), count, order);
  const bool deposited = asDeposited;
  const int parts = PartsFor(count, 20000);
  RunParts(parts, [&](int part) {
    const int first = static_cast<int>(PartBegin(count, parts, part));
    const int last = static_cast<int>(PartBegin(count, parts, part + 1));
    for (int s = first; s < last; ++s) {
      // The view atoms are met in depth order, all over their array: the one
      // needed a few places on is fetched while this one is filled, and so is
      // the screen atom it fills.
      if (s + 8 < last) {
        const int32_t w = order[static_cast<size_t>(s + 8)];
        const int64_t index = deposited ? (w < numAtoms ? w : w % numAtoms) : made[static_cast<size_t>(w)].index;
        const char* entry = reinterpret_cast<const char*>(&viewAtoms[index]);
        __builtin_prefetch(entry);
        __builtin_prefetch(entry + 64);
        __builtin_prefetch(entry + sizeof(TAtom) - 1);
        // Of the screen atom, the lines the fill writes: its selected flag and
        // all from its atom on; not the rest of its window-object part.
        const SAtom& target = screenAtoms[s + 8];
        __builtin_prefetch(&target.selected, 1);
        PrefetchFromAtomOn<1>(target);
      }
      if (!deposited && s + 16 < last) __builtin_prefetch(&made[static_cast<size_t>(order[static_cast<size_t>(s + 16)])]);
      const int32_t w = order[static_cast<size_t>(s)];
      const Made m = deposited ? walkEntry(w) : made[static_cast<size_t>(w)];
      FillScreenAtom(*this, screenAtoms[s], m.x, m.y, m.z, scale, m.index, m.radius);
    }
  });
  screenAtomCount = count;
  screenbonds::Number(this, count);
  screenbonds::Of(this).serials = std::move(order);
}

// ---- the atom-highlight family

void TCrystal::ShowSelectedAtom(TAtom* atom) {
  // The cross-section view has no block of cells to walk.
  if (!atom || displayMode == 1) return;
  auto clean = [](float v) { return std::fabs(v) < kZeroTolerance ? 0.0f : v; };
  auto hilite = [&](double x, double y, double z) {
    double px = 0, py = 0;
    VectorToPoint(TVector(x, y, z, 0), px, py);
    HiliteAtom(atom, QPoint(static_cast<int>(px), static_cast<int>(py)));
  };
  // The walk of CreateUnitCellViewAtoms, so every drawn copy is met once.
  for (int i = 0; i < nc; ++i)
    for (int j = 0; j < nb; ++j)
      for (int k = 0; k < na; ++k) {
        const float x = clean(static_cast<float>(atom->x + k));
        const float y = clean(static_cast<float>(atom->y + j));
        const float z = clean(static_cast<float>(atom->z + i));
        hilite(x, y, z);
        if (!asDeposited) ForEachFarFaceCopy(x, y, z, na, nb, nc, hilite);
      }
}

void TCrystal::SelectThisAtom(float x, float y, float z, float /*perspective*/, float viewScale, TAtom* atom) {
  if (!atom) return;
  const TMatrix& M = abcToXYZMatrix;
  const float vx = static_cast<float>(M(0, 0) * x + M(0, 1) * y + M(0, 2) * z);
  const float vy = static_cast<float>(M(1, 0) * x + M(1, 1) * y + M(1, 2) * z);
  const float vz = static_cast<float>(M(2, 0) * x + M(2, 1) * y + M(2, 2) * z);
  const int H = displayRect.bottom() - displayRect.top() + 1;
  atom->x = viewScale * vx + M(0, 3);
  atom->y = H - (viewScale * vy + M(1, 3));
  atom->z = viewScale * vz + M(2, 3);
}
