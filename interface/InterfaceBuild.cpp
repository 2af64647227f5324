// Placing the two grains in the box and generating their atoms: the bicrystal
// with a plane boundary, the two interpenetrating lattices, and two grains
// under a drawn boundary line; overlap removal and the coordinate read-out.
//
// Atoms are gathered first and stored once their number is known, so the
// tables always fit what was generated, however far a grain was moved.

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/Numerics.h"
#include "core/SpatialGrid.h"
#include "core/TCoordinationShape.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "interface/DepthSort.h"
#include "interface/TInterface.h"

void TInterface::SetXSectionRotationMatrices(bool wholeHeight) {
  SetInterfaceToB();
  SetInterfaceToA();
  SetInterfaceAxes(wholeHeight);
  TMatrix tA, tB;
  InvertMatrix(orientationA, tA);
  tA.Transpose();
  InvertMatrix(orientationB, tB);
  tB.Transpose();
  if (rotationA != 0) {
    TMatrix rz;
    CreateZRotMatrix(rz, rotationA);
    tA = rz * tA;
    CreateZRotMatrix(crystalA->disRotMatrix, -rotationA);
  }
  if (rotationB != 0) {
    TMatrix rz;
    CreateZRotMatrix(rz, rotationB);
    tB = rz * tB;
    CreateZRotMatrix(crystalB->disRotMatrix, -rotationB);
  }
  if (rotationOfInterface != 0) CreateXRotMatrix(interfaceTilt, rotationOfInterface);
  else interfaceTilt = TMatrix();
  transformA = tA;
  transformB = tB;
  transformA(0, 3) = translationA.x, transformA(1, 3) = translationA.y, transformA(2, 3) = translationA.z;
  transformB(0, 3) = translationB.x, transformB(1, 3) = translationB.y, transformB(2, 3) = translationB.z;
  viewExtent[2] = maxDepth;
}

bool TInterface::CreateCrossSectionViewAtoms(bool penetrating) {
  QString problem = GeometryProblem();
  if (problem.isEmpty()) {
    SetXSectionRotationMatrices(penetrating);
    if (!(maxDepth > 0) || !std::isfinite(maxDepth)) problem = "The zone axis must not be zero.";
  }
  if (!problem.isEmpty()) {
    SetAtoms(nullptr, 0);
    PutMessage(problem);
    return false;
  }
  // The atoms of the visited cells, checked before anything is allocated.
  double total = 0, expected = 0;
  const float W = viewExtent[0], H = viewExtent[1];
  for (int grain = 0; grain < 2; ++grain) {
    const float* r = grain == 0 ? cellRangeA : cellRangeB;
    TCrystal* c = grain == 0 ? crystalA : crystalB;
    const double cells = std::trunc(double(r[4] - r[1] + 1) * double(r[3] - r[0] + 1) * double(r[5] - r[2] + 1));
    total += std::max(0.0, cells) * double(std::max(0, c->numAtoms) + std::max(0, c->numFaceAtoms));
    // What the box holds: its volume at the crystal's density.
    const TMatrix& t = c->tMatrix;
    const double cellVolume = std::fabs(t(0, 0) * (t(1, 1) * t(2, 2) - t(1, 2) * t(2, 1)) -
                                        t(0, 1) * (t(1, 0) * t(2, 2) - t(1, 2) * t(2, 0)) +
                                        t(0, 2) * (t(1, 0) * t(2, 1) - t(1, 1) * t(2, 0)));
    const double height = penetrating ? H : H / 2;
    const double depthX = grain == 0 ? depthOfA : depthOfB;
    if (cellVolume > 0) expected += double(W) * height * depthX * std::max(0, c->numAtoms) / cellVolume;
  }
  if (!std::isfinite(total) || total > 9.0e18 || !std::isfinite(expected)) {
    SetAtoms(nullptr, 0);
    PutMessage("Error in calculating the number of atoms to allocate");
    return false;
  }
  if (expected > double(kMaxAtoms)) {
    SetAtoms(nullptr, 0);
    PutMessage(QString::asprintf("The interface would hold about %.0f atoms, more than the %lld it may hold. "
                                 "Make it smaller.",
                                 expected, static_cast<long long>(kMaxAtoms)));
    return false;
  }
  return true;
}

void TInterface::Create(IFViewRecord& view, bool penetrating) {
  const float W = view.width, H = view.height;
  viewExtent[0] = W, viewExtent[1] = H;
  record.view = view;
  penetratingLattices = penetrating;
  disRotMatrix = TMatrix();
  if (CreateCrossSectionViewAtoms(penetratingLattices)) {
    const double extent = std::max(W, H);
    scale = float(std::min(0.9 * displayWidth / extent, 0.9 * displayHeight / extent));
    viewOrigin = TVector(-0.5 * W * scale + displayWidth / 2, displayHeight / 2, 0);
    viewShift[0] = viewShift[1] = viewShift[2] = 0;
    rotationCentreX = displayWidth / 2, rotationCentreY = displayHeight / 2;
    if (penetratingLattices) SetPenetratingLatticeAtoms();
    else SetIFCrossSectionAtoms();
  }
  UpdateWindow();
}

void TInterface::UpdateInterface() {
  ForgetDefinedUnitCell();
  disRotMatrix = TMatrix();
  const bool segmented = !penetratingLattices && boundary && boundary->complete;
  if (CreateCrossSectionViewAtoms(penetratingLattices || segmented)) {
    if (penetratingLattices) SetPenetratingLatticeAtoms();
    else if (segmented) SetSegmentedInterfaceAtoms();
    else SetIFCrossSectionAtoms();
  }
  CreateLayers(0);
}

// The atoms of one grain whose positions fall in the box, x 0..W, y yLow..yHigh
// and z 0..depth (far face excluded); the tilt and the depth flip applied.
void TInterface::GenerateGrain(int grain, float yLow, float yHigh, bool snapBothEdges, float edge,
                               std::vector<Placed>& out) {
  TCrystal* c = grain == 0 ? crystalA : crystalB;
  const TMatrix& m = grain == 0 ? transformA : transformB;
  const float W = viewExtent[0], H = viewExtent[1];
  const float depthX = grain == 0 ? depthOfA : depthOfB;
  const float* range = grain == 0 ? cellRangeA : cellRangeB;
  if (!c || !c->viewAtoms || c->numAtoms <= 0 || !(yLow <= yHigh)) return;
  for (int r = 0; r < 6; ++r)
    if (!std::isfinite(range[r]) || std::fabs(range[r]) > 1e9f) return;
  const bool tilt = rotationOfInterface != 0;
  const int n = c->numAtoms;
  // Each cell atom's offset within the cell, then one cell origin at a time.
  std::vector<double> offset(size_t(3 * n));
  for (int a = 0; a < n; ++a) {
    const TAtom& atom = c->viewAtoms[a];
    for (int r = 0; r < 3; ++r) offset[size_t(3 * a + r)] = m(r, 0) * atom.x + m(r, 1) * atom.y + m(r, 2) * atom.z;
  }
  const long long i0 = (long long)range[0], i1 = (long long)range[3];
  const long long j0 = (long long)range[1], j1 = (long long)range[4];
  const long long k0 = (long long)range[2], k1 = (long long)range[5];
  for (long long i = i0; i <= i1; ++i)
    for (long long j = j0; j <= j1; ++j)
      for (long long k = k0; k <= k1; ++k) {
        double origin[3];
        for (int r = 0; r < 3; ++r) origin[r] = m(r, 0) * double(i) + m(r, 1) * double(j) + m(r, 2) * double(k) + m(r, 3);
        for (int a = 0; a < n; ++a) {
          float p[3] = {float(origin[0] + offset[size_t(3 * a)]), float(origin[1] + offset[size_t(3 * a + 1)]),
                        float(origin[2] + offset[size_t(3 * a + 2)])};
          checkBoundary(&p[0], W);
          if (snapBothEdges) {
            checkBoundary(&p[1], H / 2);
            checkBoundary(&p[1], -H / 2);
          } else {
            checkBoundary(&p[1], edge);
          }
          checkBoundary(&p[2], depthX);
          if (!(p[0] >= 0 && p[0] <= W && p[1] >= yLow && p[1] <= yHigh && p[2] >= 0 && p[2] < depthX)) continue;
          if (tilt) {
            const TMatrix& t = interfaceTilt;
            const double q[3] = {p[0], p[1], p[2]};
            for (int r = 0; r < 3; ++r) p[r] = float(t(r, 0) * q[0] + t(r, 1) * q[1] + t(r, 2) * q[2]);
          }
          p[2] = maxDepth - p[2];
          out.push_back({p[0], p[1], p[2], a, grain});
        }
      }
}

void TInterface::StoreAtoms(std::vector<Placed>& placed) {
  // Stored in the depth order the screen atoms are drawn in (equal depths in
  // the order made), so that the large screen atoms need not be moved again.
  if (SortOnDepth(placed, placedScratch, [](const auto& a) { return a.z; }) != placed.data())
    placed.swap(placedScratch);
  const int count = int(placed.size());
  inquiredAtom = nullptr;
  recordGrain.assign(placed.size(), 0);
  // The tables of the last build are kept when they hold the atoms and are not
  // much larger: fresh memory is slow to touch the first time, and grain moves
  // rebuild often.
  const bool keep = screenAtoms && viewAtoms && count > 0 && screenAtomCapacity >= count &&
                    screenAtomCapacity <= count + count / 2 + 64;
  if (!keep) {
    screenAtoms.reset();
    viewAtoms.reset();
    screenAtomCapacity = 0;
  }
  screenAtomCount = 0;
  // The atoms go onto the screen as they are made (FinishBuild changes
  // nothing the map reads), which saves a pass over the large screen atoms.
  ScreenMapping screen = CurrentScreenMapping();
  if (count == 0) {
    SetDepthRange(screen);
    return;
  }
  // The thinner slab is weighted up to the thicker one.
  double factor[2] = {1, 1};
  if (depthOfA < depthOfB) factor[0] = depthOfB / depthOfA;
  else if (depthOfA > depthOfB) factor[1] = depthOfA / depthOfB;
  if (!keep) {
    viewAtoms = std::make_unique<TAtom[]>(size_t(count));
    screenAtoms.reset(new SAtom[size_t(count)]);  // not zero-filled before construction
    screenAtomCapacity = count;
  }
  for (int i = 0; i < count; ++i) {
    const Placed& p = placed[size_t(i)];
    TCrystal* c = p.grain == 0 ? crystalA : crystalB;
    TAtom& rec = viewAtoms[i];
    rec = c->viewAtoms[p.cellAtom];
    rec.coordinationShape.reset();
    rec.x = p.x, rec.y = p.y, rec.z = p.z;
    rec.drawingState = kDrawNormal;
    SAtom& s = screenAtoms[i];
    s.atom = rec;
    s.atom.coordinationShape.reset();
    s.atom.occupancy = rec.occupancy * factor[p.grain];
    s.viewX = p.x, s.viewY = p.y, s.viewZ = p.z;
    s.screenRadius = 0;
    s.viewIndex = i;
    s.crystal = this;
    s.sourceAtom = nullptr;
    s.selected = false;
    s.drawingState = kDrawNormal;
    screen.Place(s);
    recordGrain[size_t(i)] = uint8_t(p.grain);
  }
  screenAtomCount = count;
  SetDepthRange(screen);
}

void TInterface::FinishBuild(int mode, bool update) {
  // StoreAtoms has just made every atom, drawn normally and in depth order:
  // only the overlay objects go, and no pass over the atoms is needed for either.
  if (objectList) objectList->RemoveAllObjects();
  CreateLayers(0);
  latticeDisplayMode = mode;
  // StoreAtoms placed the atoms on the screen.
  if (update) UpdateWindow();
}

void TInterface::SetIFCrossSectionAtoms() {
  if (!crystalA || !crystalB) return;
  const float H = viewExtent[1];
  const int top = topCrystalIsA ? 0 : 1;
  std::vector<Placed>& placed = placedAtoms;
  placed.clear();
  for (int grain = 0; grain < 2; ++grain) {
    const bool isTop = grain == top;
    const float yLow = isTop ? proximityTop : -H / 2, yHigh = isTop ? H / 2 : -proximityBottom;
    GenerateGrain(grain, yLow, yHigh, false, isTop ? H / 2 : -H / 2, placed);
  }
  // B's atoms nearer than minDistance to an atom of A are left out: A wins at
  // the boundary, an atom exactly minDistance away stays.
  const float d = minDistance;
  const float d2 = d * d;
  auto firstB = std::find_if(placed.begin(), placed.end(), [](const Placed& p) { return p.grain == 1; });
  const int countA = int(firstB - placed.begin());
  if (d2 > 0 && countA > 0 && firstB != placed.end()) {
    // Only A's atoms within reach of B's rows in y can be too close to one of
    // them: the grid holds those (along the boundary), not the whole grain.
    float bLow = firstB->y, bHigh = firstB->y;
    for (auto it = firstB; it != placed.end(); ++it) bLow = std::min(bLow, it->y), bHigh = std::max(bHigh, it->y);
    const double reach = 2.0 * std::fabs(double(d)) + 1e-3;
    std::vector<int> nearA;
    std::vector<double> xyz;
    for (int i = 0; i < countA; ++i) {
      const Placed& a = placed[size_t(i)];
      if (!(a.y >= bLow - reach && a.y <= bHigh + reach)) continue;
      nearA.push_back(i);
      xyz.insert(xyz.end(), {a.x, a.y, a.z});
    }
    TSpatialGrid grid;
    grid.Build(xyz.data(), int(nearA.size()), std::fabs(d));
    auto kept = firstB;
    for (auto it = firstB; it != placed.end(); ++it) {
      const Placed& b = *it;
      bool tooClose = false;
      grid.ForEachNear(b.x, b.y, b.z, std::fabs(d), [&](int j) {
        const Placed& a = placed[size_t(nearA[size_t(j)])];
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        if (d2 > dx * dx + dy * dy + dz * dz) tooClose = true;
      });
      if (!tooClose) *kept++ = b;
    }
    placed.erase(kept, placed.end());
  }
  StoreAtoms(placed);
  FinishBuild(3, true);
}

void TInterface::SetPenetratingLatticeAtoms() {
  if (!crystalA || !crystalB) return;
  const float H = viewExtent[1];
  std::vector<Placed>& placed = placedAtoms;
  placed.clear();
  for (int grain = 0; grain < 2; ++grain) GenerateGrain(grain, -H / 2, H / 2, true, H / 2, placed);
  StoreAtoms(placed);
  FinishBuild(4, false);
}

bool TInterface::CheckIFBoundary(bool top, float x, float y) {
  const float W = viewExtent[0], H = viewExtent[1];
  if (!boundary || !(x >= 0 && x < W)) return false;
  const InterfaceSegment* s = boundary->SegmentAt(x);
  if (!s) return false;
  const float e = y - (s->slope * x + s->intercept);
  return top ? (e >= proximityTop && y <= H / 2) : (e <= -proximityBottom && y >= -H / 2);
}

void TInterface::SetSegmentedInterfaceAtoms() {
  if (!crystalA || !crystalB) return;
  const float H = viewExtent[1];
  const int top = topCrystalIsA ? 0 : 1;
  std::vector<Placed> placed, grain;
  for (int g = 0; g < 2; ++g) {
    grain.clear();
    GenerateGrain(g, -H / 2, H / 2, true, H / 2, grain);
    for (const Placed& p : grain)
      if (CheckIFBoundary(g == top, p.x, p.y)) placed.push_back(p);
  }
  boundary.reset();
  StoreAtoms(placed);
  FinishBuild(3, true);
}

void TInterface::RemoveTooCloseAtoms(float d) {
  const int n = screenAtomCount;
  const float d2 = d * d;
  // Removal moves nothing, so the screen positions are refreshed in the same
  // pass that reads the live atoms: the screen atoms are large, and each pass
  // over them costs memory traffic, not arithmetic.
  ScreenMapping screen = CurrentScreenMapping();
  // The table is in depth order and, within a depth, in the order the atoms
  // were made. The grid's bins run along the axis that changes least from one
  // atom to the next slowest, and so on, so that reading the atoms in bin order
  // mostly walks the table forwards: the pass measures how far the atoms travel
  // along each axis.
  auto& points = overlapPoints;
  points.resize(size_t(std::max(n, 0)));
  int m = 0;
  double travel[3] = {0, 0, 0}, lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  float last[3] = {0, 0, 0};
  for (int i = 0; i < n && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    screen.Refresh(s);
    if (!(s.atom.occupancy > 0)) continue;
    const float v[3] = {float(s.viewX), float(s.viewY), float(s.viewZ)};
    points[size_t(m)] = {{v[0], v[1], v[2]}, i};
    for (int a = 0; a < 3; ++a) {
      if (m > 0) {
        travel[a] += std::fabs(double(v[a]) - double(last[a]));
        lo[a] = std::min(lo[a], double(v[a]));
        hi[a] = std::max(hi[a], double(v[a]));
      } else {
        lo[a] = hi[a] = v[a];
      }
      last[a] = v[a];
    }
    ++m;
  }
  SetDepthRange(screen);
  if (m < 2 || !(d2 > 0)) return;

  int axes[3] = {0, 1, 2};
  double sweeps[3];
  for (int a = 0; a < 3; ++a) sweeps[a] = hi[a] > lo[a] && std::isfinite(travel[a]) ? travel[a] / (hi[a] - lo[a]) : 0;
  std::sort(axes, axes + 3, [&](int a, int b) { return sweeps[a] > sweeps[b]; });
  TSpatialGrid& grid = overlapGrid;
  grid.BuildFrom(m, std::fabs(d), [&](int p, int axis) { return double(points[size_t(p)].c[axes[axis]]); });

  // The live atoms in bin order, each with its place in the list of live
  // atoms, which runs in table order.
  auto& binned = overlapBinned;
  binned.resize(size_t(m));
  const auto& order = grid.Order();
  for (int s = 0; s < m; ++s) {
    const int k = order[size_t(s)];
    const OverlapPoint& p = points[size_t(k)];
    binned[size_t(s)] = {{p.c[0], p.c[1], p.c[2]}, k};
  }
  // Every pair closer than d, as (earlier atom, later atom).
  std::vector<std::pair<int, int>>& pairs = overlapPairs;
  pairs.clear();
  const OverlapPoint* slot = binned.data();
  grid.ForEachNeighbourPair([&](int s, int t) {
    const OverlapPoint& a = slot[s];
    const OverlapPoint& b = slot[t];
    const float dx = b.c[0] - a.c[0], dy = b.c[1] - a.c[1], dz = b.c[2] - a.c[2];
    if (d2 > dx * dx + dy * dy + dz * dz) pairs.emplace_back(std::min(a.index, b.index), std::max(a.index, b.index));
  });
  if (pairs.empty()) return;
  // In the table's order, an atom still present takes away the later atoms
  // too close to it: whether an atom stays depends only on earlier ones.
  std::sort(pairs.begin(), pairs.end());
  std::vector<char>& removed = overlapRemoved;
  removed.assign(size_t(m), 0);
  for (const auto& [i, j] : pairs) {
    if (removed[size_t(i)] || removed[size_t(j)]) continue;
    removed[size_t(j)] = 1;
    SAtom& b = screenAtoms[points[size_t(j)].index];
    b.atom.occupancy = 0;
    if (TAtom* rec = ViewAtom(b.viewIndex)) rec->occupancy = 0;
  }
}

void TInterface::DisplayIFCoordinates(QPoint p) {
  FPoint f(p.x(), p.y());
  SAtom atom;
  if (!findAtom(f, &atom)) return;
  char text[200];
  std::snprintf(text, sizeof text, "Element: '%s', IF Coord.: x = %.2fA\ty = %.2fA\tz = %.2fA\n",
                atom.atom.symbol ? atom.atom.symbol : "", atom.viewX, atom.viewY, atom.viewZ);
  WriteText(text);
}
