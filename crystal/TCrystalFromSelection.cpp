// Crystals cut out of a view by a 3D selection: the atoms inside become the
// basis of a P1 crystal whose orthogonal cell is the selection's bounding box.
// From a crystal the atoms are tested at their Cartesian positions; from an
// interface or cross-section at the positions of their records, and their
// fractional coordinates are folded into the cell.

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Numerics.h"
#include "core/TVolume.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewSource.h"
#include "crystal/TSelectionVolume.h"

namespace {

struct PickedAtom {
  const TAtom* record;
  FPoint3D position;  // Angstrom, in the selection's frame
};

// Where a screen atom's position and record come from: false leaves it out.
using AtomSource = bool (*)(TCrystalObject& source, SAtom& screenAtom, PickedAtom& out);

bool FromCrystalScreenAtom(TCrystalObject& source, SAtom& s, PickedAtom& out) {
  // Block coordinates to Cartesian through the lattice vectors alone (t = 0:
  // no translation).
  TVector p(s.atom.x, s.atom.y, s.atom.z, 0);
  static_cast<TCrystal&>(source).ConvertFromRelativeABCCoordinatesToXYZCoordinates(p);
  out.record = &s.atom;
  out.position = FPoint3D(p);
  return true;
}

bool FromViewRecord(TCrystalObject& source, SAtom& s, PickedAtom& out) {
  const TAtom* record = source.ViewAtom(s.viewIndex);
  if (!record) return false;  // a screen atom without a record has nothing to copy
  out.record = record;
  out.position = FPoint3D(record->x, record->y, record->z);
  return true;
}

// Fills the basis and the cell of `crystal` from the atoms of `source` inside
// `selection`; every position becomes fractional in the box, folded into
// [0, 1) when `fold` is set. The crystal is P1.
void TakeAtomsInside(TCrystal& crystal, TCrystalObject* source, TSelectionVolume* selection, AtomSource from,
                     bool fold) {
  crystal.spaceGroup = 1;
  crystal.numSymops = 1;
  std::strcpy(crystal.symopTexts[0], "x,y,z");

  const TVolume* box = selection ? selection->BoundingVolume() : nullptr;
  if (!box) return;  // no volume: the default cell and no atoms

  // Edges in single precision, as the selection keeps its corners.
  const float lo[3] = {box->xmin(), box->ymin(), box->zmin()};
  const float edge[3] = {std::fabs(box->xmax() - lo[0]), std::fabs(box->ymax() - lo[1]), std::fabs(box->zmax() - lo[2])};
  crystal.a = edge[0], crystal.b = edge[1], crystal.c = edge[2];
  for (int k = 0; k < 3; ++k) crystal.viewExtent[k] = edge[k];

  std::vector<PickedAtom> inside;
  const int screenCount = source && source->screenAtoms ? source->screenAtomCount : 0;
  for (int i = 0; i < screenCount; ++i) {
    PickedAtom picked;
    if (!from(*source, source->screenAtoms[i], picked)) continue;
    if (selection->IsInside(picked.position, false)) inside.push_back(picked);
  }
  crystal.numBasisAtoms = static_cast<long>(inside.size());
  if (inside.empty()) return;

  crystal.basisAtoms = std::make_unique<TAtom[]>(inside.size());
  for (size_t i = 0; i < inside.size(); ++i) {
    TAtom& atom = crystal.basisAtoms[i];
    atom = *inside[i].record;
    double p[3] = {inside[i].position.x, inside[i].position.y, inside[i].position.z};
    for (int k = 0; k < 3; ++k) {
      // A flat box cannot take a coordinate along its flat side; the cell check
      // of the completion reports such a box.
      p[k] = edge[k] > 0 ? (p[k] - lo[k]) / edge[k] : 0.0;
      if (fold) p[k] = one(p[k]);
    }
    atom.x = p[0], atom.y = p[1], atom.z = p[2];
  }
}

}  // namespace

TCrystal::TCrystal(TCrystal* crystal, TSelectionVolume* selection) : TCrystal() {
  StartFromNothing();
  TakeAtomsInside(*this, crystal, selection, FromCrystalScreenAtom, false);
  CompleteFromSource(kIdentityRotation | kStartsModified | kNoBonds);
}

TCrystal::TCrystal(TCrystalViewSource* view, TSelectionVolume* selection) : TCrystal() {
  StartFromNothing();
  TakeAtomsInside(*this, view, selection, FromViewRecord, true);
  CompleteFromSource(kIdentityRotation | kStartsModified | kNoBonds);
}
