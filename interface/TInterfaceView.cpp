// The interface's own view operations beside the shared mapping: turning by a
// drag, the drag pan (or the scaling of the grains' patterns), the reset that
// gives each grain its turn about the viewing axis back, the fit to a given
// size, and the atom styles and bond kinds taken from the two grains.

#include <QPoint>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Numerics.h"
#include "crystal/TBondList.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalView.h"
#include "interface/TInterface.h"

namespace {

// Rotation about z by `degrees`, sine and cosine in single precision.
TMatrix ZTurn(float degrees) {
  const float t = float(degrees * Pi / 180.0);
  const float c = std::cos(t), s = std::sin(t);
  TMatrix m;
  m(0, 0) = c, m(0, 1) = -s;
  m(1, 0) = s, m(1, 1) = c;
  return m;
}

}  // namespace

void TInterface::Rotate(short dx, short dy, bool zOnly) {
  if (latticeView == 1) return;
  if (zOnly) {
    const TVector a = previousRotationVector, b = rotationVector;
    previousRotationVector = rotationVector;
    const double cross = a.x * b.y - a.y * b.x;
    const double lengths = std::hypot(a.x, a.y) * std::hypot(b.x, b.y);
    if (!(lengths > 0)) return;
    double angle = std::asin(std::min(1.0, std::fabs(cross) / lengths));
    if (!(cross < 0)) angle = -angle;
    if (angle == 0) return;
    SetDisRotMatrix(kRotZAxis, float(angle));
  } else {
    if (dx == 0 && dy == 0) return;
    if (dx != 0) SetDisRotMatrix(kRotYAxis, float(dx * 0.75 * Pi / 180.0));
    if (dy != 0) SetDisRotMatrix(kRotXAxis, float(dy * 0.75 * Pi / 180.0));
  }
  DisplayRotationChanged();
}

void TInterface::Rotate(double angle, TypeRotAxis axis) {
  TSectionModel::Rotate(angle, axis);
  previousRotationVector = rotationVector;
}

void TInterface::ResetView() {
  disRotMatrix = TMatrix();
  TransposeMatrix(disRotMatrix, abcToXYZMatrix);
  if (crystalA) crystalA->disRotMatrix = rotationA != 0 ? ZTurn(-rotationA) : TMatrix();
  if (crystalB) crystalB->disRotMatrix = rotationB != 0 ? ZTurn(-rotationB) : TMatrix();
  UpdateViewAtoms();
}

void TInterface::Shift(QPoint const& at, float dx, float dy) {
  if (latticeView == 1 || latticeView == 2) {
    TCrystalLatticeView* found = nullptr;
    float g2 = 0;
    for (TCrystal* grain : {crystalA, crystalB}) {
      TCrystalLatticeView* lattice = grain ? CrystalLatticeView(grain, false) : nullptr;
      if (lattice && lattice->ReflectionAt(at, &g2)) {
        found = lattice;
        break;
      }
    }
    if (found) {
      if (g2 > 0) {
        const QPoint o = found->CentrePoint();
        const float ex = float(at.x() - o.x()), ey = float(at.y() - o.y());
        const float L = std::sqrt((ex * ex + ey * ey) / g2);
        for (TCrystal* grain : {crystalA, crystalB})
          if (TCrystalLatticeView* lattice = grain ? CrystalLatticeView(grain, false) : nullptr)
            lattice->SetLatticeScale(L);
      }
      return;
    }
    if (latticeView == 1) return;
  }
  // Only a drag that starts on an atom moves the view.
  if (HitAtom(at.x(), at.y(), screenAtomCount) < 0) return;
  Pan(dx, dy);
}

void TInterface::Update(long width, long height) {
  if (width <= 0 || height <= 0) return;
  displayWidth = short(width), displayHeight = short(height);
  const float W = viewExtent[0], H = viewExtent[1];
  const double extent = std::max(W, H);
  if (!(extent > 0)) return;
  scale = float(magnification * 0.9 * double(std::min(width, height)) / extent);
  // The box's screen rectangle centred on the middle of the display.
  viewOrigin.x = float(width / 2) - 0.5f * W * scale;
  viewOrigin.y = float(height / 2);
  viewOrigin.z = 0;
  SetScreenPositions();
  SortScreenAtoms();
}

void TInterface::UpdateAtomStyles() {
  // The unit-cell atoms of each grain from its basis.
  for (TCrystal* grain : {crystalA, crystalB}) {
    if (!grain || !grain->viewAtoms || !grain->basisAtoms) continue;
    for (int i = 0; i < grain->numAtoms; ++i) {
      TAtom& atom = grain->viewAtoms[i];
      if (atom.basisIndex < 0 || atom.basisIndex >= grain->numBasisAtoms) continue;
      const TAtom& basis = grain->basisAtoms[atom.basisIndex];
      atom.radius = basis.radius;
      atom.color = basis.color;
      atom.drawingState = basis.drawingState;
    }
  }
  // Each atom of the box from the basis of its own grain (the browser's Show
  // hides and shows them); one cut away stays so.
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    TCrystal* grain = OwnerOf(s);
    TAtom* record = ViewAtom(s.viewIndex);
    if (!grain || !record || !grain->basisAtoms) continue;
    if (record->basisIndex < 0 || record->basisIndex >= grain->numBasisAtoms) continue;
    const TAtom& basis = grain->basisAtoms[record->basisIndex];
    const float radius = float(basis.radius);
    record->radius = s.atom.radius = radius;
    record->color = s.atom.color = basis.color;
    if (record->drawingState != kDrawCut) record->drawingState = basis.drawingState;
    s.atom.drawingState = s.drawingState = record->drawingState;
    s.screenRadius = int(radius);
  }
  UpdateViewAtoms();
  UpdateWindow();
}

void TInterface::CreateBonds() {
  if (bondsCreated) return;
  std::vector<TBondData> kinds;
  for (TCrystal* grain : {crystalA, crystalB}) {
    if (!grain) continue;
    grain->CreateBonds();
    for (int i = 0; i < grain->bondList.GetNumberOfBonds(); ++i)
      if (const TBondData* b = grain->bondList.GetBond(i)) kinds.push_back(*b);
  }
  bondList.DeleteAllBonds();
  std::vector<TBondData> kept;
  for (const TBondData& b : kinds) {
    const bool known = std::any_of(kept.begin(), kept.end(), [&b](const TBondData& k) {
      return k.Joins(b.firstElement, b.secondElement) && std::fabs(k.minimumDistance - b.minimumDistance) < 0.01f &&
             std::fabs(k.maximumDistance - b.maximumDistance) < 0.01f;
    });
    if (known) continue;
    kept.push_back(b);
    bondList.AddBond(new TBondData(b));
  }
  SortBonds();
  bondsCreated = true;
}
