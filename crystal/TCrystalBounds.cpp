// TCrystal: replacing the cell by a bigger one - the supercell of a block of
// cells (Extend) and the cell scaled about its centre (ChangeBoundingVolume).
// Both end in space group 1 with the identity as the only operator.

#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/UserMessages.h"
#include "crystal/TCrystal.h"

namespace {

constexpr int64_t kMaxSupercellAtoms = 10'000'000;

// Puts the new basis in place as a P1 crystal with a one-cell view, as after
// every change of cell made here.
void InstallP1Basis(TCrystal& crystal, std::vector<TAtom>& basis) {
  crystal.showPolyhedra = false;
  crystal.hasCoordinationShapes = false;
  crystal.secondSetting = crystal.hexagonalAxes = crystal.hasSettingTransform = crystal.centrosymmetric = false;
  crystal.SetBasisAtoms(basis.data(), static_cast<long>(basis.size()));
  crystal.SortAtomsByElement();
  crystal.SetAtomTypes();
  crystal.SortAtomsByType();

  if (!crystal.symops) crystal.symops = std::make_unique<TMatrix[]>(kMaxSymops);
  for (int k = 0; k < kMaxSymops; ++k) crystal.symops[k] = TMatrix();
  crystal.numSymops = 1;
  crystal.spaceGroup = 1;
  std::snprintf(crystal.symopTexts[0], kSymopTextSize, "%s", "x,y,z");
  crystal.DecodeSymopTexts();

  // The screen atoms name records of the old table: both go before the expansion.
  crystal.screenAtoms.reset();
  crystal.screenAtomCount = 0;
  crystal.screenAtomSlots = 0;
  crystal.inquiredAtom = nullptr;
  crystal.cellAtomCapacity = crystal.CellCapacityFor(crystal.numBasisAtoms);
  crystal.viewAtoms.reset(crystal.cellAtomCapacity > 0 ? new TAtom[static_cast<size_t>(crystal.cellAtomCapacity)]
                                                        : nullptr);
  crystal.numAtoms = 0;
  crystal.numCellAtoms = 0;
  const TVector zone = crystal.zoneAxis;
  crystal.UpdateUnitCellParameters();
  crystal.zoneAxis = zone;
  crystal.SetTMatrix();
  crystal.SetSMatrix();
  crystal.ApplySymmops();

  crystal.CreateView(1, 1, 1);
  crystal.CreateUnitCellViewAtoms();
  TMatrix product = crystal.tMatrix * crystal.disRotMatrix;
  TransposeMatrix(product, crystal.abcToXYZMatrix);
  crystal.SetCenter();
  crystal.UpdateViewAtoms();
  crystal.modified = true;
  crystal.recipLattice.reset();

  if (crystal.siteBrowser) {
    // The browser lists the old atoms: a visible one is made anew in its place.
    const bool visible = crystal.siteBrowser->isVisible();
    const QRect geometry = crystal.siteBrowser->geometry();
    crystal.DeleteSiteBrowser();
    if (visible) {
      crystal.ShowSiteBrowser();
      if (crystal.siteBrowser) crystal.siteBrowser->setGeometry(geometry);
    }
  }
}

TAtom Relocated(const TAtom& source, double x, double y, double z) {
  TAtom atom(source);
  atom.x = x;
  atom.y = y;
  atom.z = z;
  atom.visibility = 1.0f;
  atom.basisIndex = -1;
  atom.drawingState = kDrawNormal;
  return atom;
}

}  // namespace

bool TCrystal::Extend(short blockA, short blockB, short blockC) {
  if (blockA < 1 || blockB < 1 || blockC < 1) {
    PutMessage("The number of unit cells must be at least 1 along each axis.");
    return false;
  }
  // The supercell repeats the packed cell, symmetry mates included.
  PackUnitCell();
  const long cellAtoms = viewAtoms ? numAtoms : 0;
  const int64_t total = int64_t(cellAtoms) * blockA * blockB * blockC;
  // The cell and its view are indexed by int: a larger supercell cannot be shown.
  if (total > kMaxSupercellAtoms) {
    PutMessage("The extended crystal would hold too many atoms.");
    return false;
  }
  std::vector<TAtom> basis;
  basis.reserve(static_cast<size_t>(total));
  for (int i = 0; i < blockA; ++i)
    for (int j = 0; j < blockB; ++j)
      for (int k = 0; k < blockC; ++k)
        for (long l = 0; l < cellAtoms; ++l) {
          const TAtom& entry = viewAtoms[l];
          basis.push_back(Relocated(entry, entry.x / blockA + static_cast<float>(i) / blockA,
                                    entry.y / blockB + static_cast<float>(j) / blockB,
                                    entry.z / blockC + static_cast<float>(k) / blockC));
        }
  a *= blockA;
  b *= blockB;
  c *= blockC;
  volume *= static_cast<double>(blockA) * blockB * blockC;
  InstallP1Basis(*this, basis);
  return true;
}

bool TCrystal::ChangeBoundingVolume(float* factors) {
  if (!factors || !(factors[0] > 0) || !(factors[1] > 0) || !(factors[2] > 0) || !std::isfinite(factors[0]) ||
      !std::isfinite(factors[1]) || !std::isfinite(factors[2])) {
    PutMessage("The scale factors of the unit cell must be greater than 0.");
    return false;
  }
  const float newA = static_cast<float>(a * factors[0]);
  const float newB = static_cast<float>(b * factors[1]);
  const float newC = static_cast<float>(c * factors[2]);
  // The closed cell, far-face copies included, as screen atoms.
  CreateView(1, 1, 1);
  CreateUnitCellViewAtoms();
  std::vector<TAtom> basis;
  basis.reserve(static_cast<size_t>(std::max(screenAtomCount, 0)));
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    const TAtom& atom = screenAtoms[i].atom;
    // a / a' taken as 1 / factor: a factor of 1 keeps every coordinate exactly.
    const float x = static_cast<float>((atom.x - 0.5) / factors[0] + 0.5);
    const float y = static_cast<float>((atom.y - 0.5) / factors[1] + 0.5);
    const float z = static_cast<float>((atom.z - 0.5) / factors[2] + 0.5);
    if (x < 0 || x >= 1 || y < 0 || y >= 1 || z < 0 || z >= 1) continue;
    basis.push_back(Relocated(atom, x, y, z));
  }
  a = newA;
  b = newB;
  c = newC;
  volume *= static_cast<float>(factors[0] * factors[1] * factors[2]);
  InstallP1Basis(*this, basis);
  return true;
}
