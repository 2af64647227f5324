// TCrystal: random displacements of atoms - of every basis atom at once, or of
// the atoms on one side of a 3D or 2D selection one by one, each keeping a
// minimum distance from the atoms handled before it. The distance is one for
// all atoms or one per pair of elements; neighbours are looked up in a cell
// list, so a large block costs linear time. The whole-crystal form keeps the
// pair distances (across the cell's faces too) when they are asked for.

#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/Numerics.h"
#include "core/Random.h"
#include "core/SpatialGrid.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TSelectionArea.h"
#include "crystal/TSelectionVolume.h"

RandomizeData gRandomizeData;

float RandomizeData::DistanceBetween(int za, int zb) const {
  if (useCommonDistance) return minimumDistance;
  float best = 0;
  for (const RandomizePairDistance& p : pairDistances)
    if ((p.first == za && p.second == zb) || (p.first == zb && p.second == za)) best = std::max(best, p.distance);
  return best;
}

float RandomizeData::LargestDistance() const {
  if (useCommonDistance) return std::max(minimumDistance, 0.0f);
  float best = 0;
  for (const RandomizePairDistance& p : pairDistances) best = std::max(best, p.distance);
  return best;
}

namespace {
TSelectionVolumeOf gVolumeOf = nullptr;
TSelectionAreaOf gAreaOf = nullptr;

TVector Cartesian(TCrystal& crystal, double x, double y, double z) {
  TVector p(x, y, z, 0);
  crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(p);
  return p;
}

// Rebuilds the screen atoms of the current block from the expanded cell.
void RebuildBlock(TCrystal& crystal) {
  crystal.CreateView(crystal.na, crystal.nb, crystal.nc);
  crystal.CreateUnitCellViewAtoms();
  crystal.SetCenter();
  crystal.UpdateViewAtoms();
  crystal.modified = true;
}

// The screen atoms on the chosen side of a selection (`inside` gets the screen
// atom and its Cartesian position), moved one by one in index order.
void RandomizeOneByOne(TCrystal& crystal, RandomizeData& data,
                       const std::function<bool(const SAtom&, const TVector&)>& inside) {
  if (!crystal.screenAtoms || !crystal.viewAtoms) return;
  if (crystal.spaceGroup >= 2) crystal.ConvertUnitCellToMonoClinic();
  const int maxAttempts = std::max(data.maxAttempts, 0);
  // Cartesian positions of the screen atoms as they are now (and once moved).
  std::vector<TVector> placed(static_cast<size_t>(crystal.screenAtomCount));
  for (int i = 0; i < crystal.screenAtomCount; ++i) {
    const TAtom& atom = crystal.screenAtoms[i].atom;
    placed[i] = Cartesian(crystal, atom.x, atom.y, atom.z);
  }

  // A moved atom stays within the amplitude of where it started, so the atoms
  // within d of a candidate started within d + amplitude of it.
  const float largest = data.LargestDistance();
  const double reach = largest + std::fabs(data.amplitude) + 1e-3 * (1 + largest + std::fabs(data.amplitude));
  std::vector<double> start(3 * placed.size());
  for (size_t k = 0; k < placed.size(); ++k) {
    start[3 * k] = placed[k].x;
    start[3 * k + 1] = placed[k].y;
    start[3 * k + 2] = placed[k].z;
  }
  TSpatialGrid grid;
  if (largest > 0) grid.Build(start.data(), crystal.screenAtomCount, reach);

  int failures = 0;
  for (int i = 0; i < crystal.screenAtomCount; ++i) {
    SAtom& s = crystal.screenAtoms[i];
    if (s.viewIndex < 0 || s.viewIndex >= crystal.numAtoms) continue;
    TAtom& entry = crystal.viewAtoms[s.viewIndex];
    if (std::fabs(entry.visibility - 1.0f) > 0.001f || entry.drawingState == kDrawHidden) continue;
    if (inside(s, placed[i]) != data.inside) continue;

    const TVector base = placed[i];
    const int element = s.atom.atomicNumber;
    TVector candidate;
    for (int attempt = 0;; ++attempt) {
      float dx, dy, dz;
      CreateRandomDisplacement(data.amplitude, &dx, &dy, &dz);
      candidate = TVector(static_cast<float>(base.x + dx), static_cast<float>(base.y + dy),
                          static_cast<float>(base.z + dz), 0);
      bool tooClose = false;
      if (largest > 0)
        grid.ForEachNear(candidate.x, candidate.y, candidate.z, reach, [&](int k) {
          if (tooClose || k >= i) return;
          const float d = data.DistanceBetween(element, crystal.screenAtoms[k].atom.atomicNumber);
          if (d <= 0) return;
          const float ex = static_cast<float>(candidate.x - placed[k].x);
          const float ey = static_cast<float>(candidate.y - placed[k].y);
          const float ez = static_cast<float>(candidate.z - placed[k].z);
          tooClose = ex * ex + ey * ey + ez * ez < d * d;
        });
      if (!tooClose) break;
      if (attempt >= maxAttempts) {
        ++failures;
        break;
      }
    }
    placed[i] = candidate;
    TVector f = candidate;
    crystal.ConvertFromXYZCoordinatesToRelativeABCCoordinates(f);
    const double fx = static_cast<float>(one(f.x)), fy = static_cast<float>(one(f.y)), fz = static_cast<float>(one(f.z));
    auto store = [&](TAtom& atom) {
      atom.x = fx;
      atom.y = fy;
      atom.z = fz;
    };
    if (crystal.basisAtoms && entry.basisIndex >= 0 && entry.basisIndex < crystal.numBasisAtoms)
      store(crystal.basisAtoms[entry.basisIndex]);
    store(entry);
    store(s.atom);
  }
  crystal.UpdateViewAtoms();
  crystal.modified = true;
  if (failures > 0)
    Report(QString::asprintf("There were %d failures to place atoms at required distance in %d attempts\n", failures,
                             maxAttempts));
}

}  // namespace

void SetSelectionVolumeOf(TSelectionVolumeOf convert) { gVolumeOf = convert; }

void SetSelectionAreaOf(TSelectionAreaOf convert) { gAreaOf = convert; }

TSelectionArea* SelectionAreaOf(TSelection* selection) { return selection && gAreaOf ? gAreaOf(selection) : nullptr; }

TSelectionVolume* SelectionVolumeOf(T3DSelection* selection) {
  return selection && gVolumeOf ? gVolumeOf(selection) : nullptr;
}

void TCrystal::RandomizeAtoms(RandomizeData& data, bool keepCell) {
  if (!basisAtoms || numBasisAtoms <= 0) return;
  if (!keepCell && spaceGroup != 1) ConvertUnitCellToMonoClinic();
  const long n = numBasisAtoms;
  // Pair distances are kept between the basis atoms and their copies in the
  // neighbouring cells; in a cell with symmetry the copies made by the
  // operators are not known here, so only a P1 cell keeps them.
  const float largest = !data.useCommonDistance && spaceGroup == 1 ? data.LargestDistance() : 0.0f;
  const double reach = largest + std::fabs(data.amplitude) + 1e-3 * (1 + largest + std::fabs(data.amplitude));
  std::vector<TVector> moved(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) {
    moved[i] = TVector(basisAtoms[i].x, basisAtoms[i].y, basisAtoms[i].z, 0);
    ConvertFromCrystalObjectABCToXYZVector(moved[i]);
  }
  // The view frame is shifted to the block's centre: edges are differences.
  TVector origin(0, 0, 0, 0);
  ConvertFromCrystalObjectABCToXYZVector(origin);
  TVector edge[3] = {TVector(1, 0, 0, 0), TVector(0, 1, 0, 0), TVector(0, 0, 1, 0)};
  for (TVector& e : edge) {
    ConvertFromCrystalObjectABCToXYZVector(e);
    e = TVector(e.x - origin.x, e.y - origin.y, e.z - origin.z, 0);
  }
  struct Image {
    long atom;
    double dx, dy, dz;
  };
  std::vector<Image> images;
  TSpatialGrid grid;
  if (largest > 0) {
    // Enough neighbouring cells along each axis to hold every copy within reach.
    auto cross = [](const TVector& u, const TVector& v) {
      return TVector(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x, 0);
    };
    auto length = [](const TVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
    const TVector bc = cross(edge[1], edge[2]), ca = cross(edge[2], edge[0]), ab = cross(edge[0], edge[1]);
    const double volume = std::fabs(edge[0].x * bc.x + edge[0].y * bc.y + edge[0].z * bc.z);
    const double heights[3] = {volume / length(bc), volume / length(ca), volume / length(ab)};
    int range[3];
    for (int k = 0; k < 3; ++k)
      range[k] = heights[k] > 0 && std::isfinite(heights[k]) ? std::min(4, int(std::ceil(reach / heights[k]))) : 0;
    std::vector<double> xyz;
    for (long i = 0; i < n; ++i)
      for (int u = -range[0]; u <= range[0]; ++u)
        for (int v = -range[1]; v <= range[1]; ++v)
          for (int w = -range[2]; w <= range[2]; ++w) {
            const double dx = u * edge[0].x + v * edge[1].x + w * edge[2].x;
            const double dy = u * edge[0].y + v * edge[1].y + w * edge[2].y;
            const double dz = u * edge[0].z + v * edge[1].z + w * edge[2].z;
            images.push_back({i, dx, dy, dz});
            xyz.insert(xyz.end(), {moved[i].x + dx, moved[i].y + dy, moved[i].z + dz});
          }
    grid.Build(xyz.data(), static_cast<int>(images.size()), reach);
  }

  const int maxAttempts = std::max(data.maxAttempts, 0);
  int failures = 0;
  for (long i = 0; i < n; ++i) {
    TAtom& atom = basisAtoms[i];
    const TVector base = moved[i];
    TVector p;
    for (int attempt = 0;; ++attempt) {
      float dx, dy, dz;
      CreateRandomDisplacement(data.amplitude, &dx, &dy, &dz);
      p = TVector(base.x + dx, base.y + dy, base.z + dz, 0);
      if (largest <= 0) break;
      // Each pair is tested once, when its later atom moves.
      bool tooClose = false;
      grid.ForEachNear(p.x, p.y, p.z, reach, [&](int j) {
        const Image& image = images[static_cast<size_t>(j)];
        if (tooClose || image.atom >= i) return;
        const float d = data.DistanceBetween(atom.atomicNumber, basisAtoms[image.atom].atomicNumber);
        if (d <= 0) return;
        const TVector& q = moved[image.atom];
        const double ex = p.x - (q.x + image.dx), ey = p.y - (q.y + image.dy), ez = p.z - (q.z + image.dz);
        tooClose = ex * ex + ey * ey + ez * ez < double(d) * d;
      });
      if (!tooClose) break;
      if (attempt >= maxAttempts) {
        ++failures;
        break;
      }
    }
    moved[i] = p;
    ConvertFromXYZToCrystalObjectABCVector(p);
    atom.x = one(p.x);
    atom.y = one(p.y);
    atom.z = one(p.z);
  }
  ApplySymmops();
  // The screen atoms copy their positions: they are made anew from the moved cell.
  RebuildBlock(*this);
  if (failures > 0)
    Report(QString::asprintf("There were %d failures to place atoms at required distance in %d attempts\n", failures,
                             maxAttempts));
}

void TCrystal::RandomizeAtoms(RandomizeData& data, T3DSelection* selection) {
  if (TSelectionVolume* volume = SelectionVolumeOf(selection)) RandomizeAtomsInVolume(data, volume);
}

void TCrystal::RandomizeAtomsInVolume(RandomizeData& data, TSelectionVolume* selection) {
  if (!selection) return;
  RandomizeOneByOne(*this, data, [&](const SAtom&, const TVector& at) {
    FPoint3D test(at.x, at.y, at.z);
    return selection->IsInside(test, false);
  });
}

void TCrystal::RandomizeAtoms(RandomizeData& data, TSelection* selection) {
  if (TSelectionArea* area = SelectionAreaOf(selection)) RandomizeAtomsInArea(data, area);
}

void TCrystal::RandomizeAtomsInArea(RandomizeData& data, TSelectionArea* selection) {
  if (!selection) return;
  // The 2D selection sees the atoms where they are drawn.
  RandomizeOneByOne(*this, data, [&](const SAtom& s, const TVector&) {
    QPointF test(s.screenX, s.screenY);
    return selection->IsInside(test, false);
  });
}

bool HasSelectionVolumeOf() { return gVolumeOf != nullptr; }
bool HasSelectionAreaOf() { return gAreaOf != nullptr; }
