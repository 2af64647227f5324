// TCrystal: random displacements of atoms - of every basis atom at once, or of
// the atoms on one side of a 3D or 2D selection one by one, each keeping a
// minimum distance from the atoms handled before it.

#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/Numerics.h"
#include "core/Random.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TSelectionArea.h"
#include "crystal/TSelectionVolume.h"

RandomizeData gRandomizeData;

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
  const float minSq = data.minimumDistance * data.minimumDistance;
  // Cartesian positions of the screen atoms as they are now (and once moved).
  std::vector<TVector> placed(static_cast<size_t>(crystal.screenAtomCount));
  for (int i = 0; i < crystal.screenAtomCount; ++i) {
    const TAtom& atom = crystal.screenAtoms[i].atom;
    placed[i] = Cartesian(crystal, atom.x, atom.y, atom.z);
  }

  int failures = 0;
  for (int i = 0; i < crystal.screenAtomCount; ++i) {
    SAtom& s = crystal.screenAtoms[i];
    if (s.viewIndex < 0 || s.viewIndex >= crystal.numAtoms) continue;
    TAtom& entry = crystal.viewAtoms[s.viewIndex];
    if (std::fabs(entry.visibility - 1.0f) > 0.001f || entry.drawingState == kDrawHidden) continue;
    if (inside(s, placed[i]) != data.inside) continue;

    const TVector base = placed[i];
    TVector candidate;
    for (int attempt = 0;; ++attempt) {
      float dx, dy, dz;
      CreateRandomDisplacement(data.amplitude, &dx, &dy, &dz);
      candidate = TVector(static_cast<float>(base.x + dx), static_cast<float>(base.y + dy),
                          static_cast<float>(base.z + dz), 0);
      bool tooClose = false;
      for (int k = 0; k < i && !tooClose; ++k) {
        const float ex = static_cast<float>(candidate.x - placed[k].x);
        const float ey = static_cast<float>(candidate.y - placed[k].y);
        const float ez = static_cast<float>(candidate.z - placed[k].z);
        tooClose = ex * ex + ey * ey + ez * ez < minSq;
      }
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
  for (long i = 0; i < numBasisAtoms; ++i) {
    TAtom& atom = basisAtoms[i];
    TVector p(atom.x, atom.y, atom.z, 0);
    ConvertFromCrystalObjectABCToXYZVector(p);
    float dx, dy, dz;
    CreateRandomDisplacement(data.amplitude, &dx, &dy, &dz);
    p.x += dx;
    p.y += dy;
    p.z += dz;
    ConvertFromXYZToCrystalObjectABCVector(p);
    atom.x = one(p.x);
    atom.y = one(p.y);
    atom.z = one(p.z);
  }
  ApplySymmops();
  // The screen atoms copy their positions: they are made anew from the moved cell.
  RebuildBlock(*this);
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
