// The cross-section's drawing (2D painter and OpenGL), its atom styles and
// bond types, and its XYZ files.

#include <QPainter>

#include "crystal/TCrystal.h"
#include "crystal/TUnitCell.h"
#include "interface/SectionDrawing.h"
#include "interface/SectionXYZ.h"
#include "interface/TCrossSection.h"

// The value of latticeView picks the content: 0 the atoms, 2 the atoms and then the reciprocal
// lattice, 1 the lattice alone. Modes 0 and 2 go on to the defined cell and the overlay objects,
// painted last so that they lie on top; mode 1 and other values return before them.
void TCrossSection::Draw(QPainter& painter) {
  switch (latticeView) {
    case 0:
      Draw2DScreenBalls(painter);
      DrawPasteBuffer(painter);
      break;
    case 2:
      Draw2DScreenBalls(painter);
      DrawPasteBuffer(painter);
      DrawSectionLattices(painter, *this, LatticeCrystals());
      break;
    case 1:
      DrawSectionLattices(painter, *this, LatticeCrystals());
      return;
    default:
      return;
  }
  if (definedUnitCell) DrawDefinedUnitCell(painter, *this, *definedUnitCell);
  DrawObjects(painter);
}

void TCrossSection::Draw(QWidget*) { DrawSectionAtomsGL(*this); }

namespace {

// Radius, colour and drawing state of a record from its basis atom; a record
// the user hid or cut away stays so.
void TakeBasisStyle(TAtom& record, const TCrystal& crystal) {
  // A record without a valid basis index keeps the style it has.
  if (record.basisIndex < 0 || record.basisIndex >= crystal.numBasisAtoms || !crystal.basisAtoms) return;
  const TAtom& basis = crystal.basisAtoms[record.basisIndex];
  record.radius = basis.radius;
  record.color = basis.color;
  if (record.drawingState != kDrawHidden && record.drawingState != kDrawCut) record.drawingState = basis.drawingState;
}

}  // namespace

void TCrossSection::UpdateAtomStyles() {
  // The crystal copy is restyled along with the section's records, since a later cut takes radius
  // and colour from the copy's atoms. The screen atoms come last because they read the records.
  if (crystal) {
    for (int i = 0; i < crystal->numAtoms && crystal->viewAtoms; ++i) TakeBasisStyle(crystal->viewAtoms[i], *crystal);
    for (int i = 0; i < screenAtomCount && viewAtoms; ++i) TakeBasisStyle(viewAtoms[i], *crystal);
  }
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    const TAtom& record = *RecordOf(s);
    s.atom.radius = record.radius;
    s.screenRadius = int(record.radius);
    s.atom.color = record.color;
    s.atom.drawingState = s.drawingState = record.drawingState;
  }
  UpdateViewAtoms();
  UpdateWindow();
}

void TCrossSection::CreateBonds() {
  // Runs once: the crystal makes the bonds and the section keeps its own copy; while bondsCreated
  // is set, further calls do nothing.
  if (bondsCreated || !crystal) return;
  crystal->CreateBonds();
  bondList.DeleteAllBonds();
  bondList.CopyFrom(crystal->bondList);
  bondsCreated = true;
}

bool TCrossSection::RepeatsFrontFace(const SAtom& atom) {
  // With a repeat distance of 4, a depth of 8 is two whole repeats and goes on, while 9 is 2.25
  // repeats and ends here.
  if (!depthIsWholeRepeats) return false;
  const TAtom* record = ViewAtom(atom.viewIndex);
  const double D = viewExtent[2];
  // The cut snaps positions within 1e-4 of D onto D.
  return record && D > 0 && record->z >= D * (1 - 1e-4);
}

bool TCrossSection::SaveAsXYZFile(const QString& path) {
  const float W2 = viewExtent[0] / 2, D2 = viewExtent[2] / 2;
  // Slab y already runs from -H/2 to H/2, so only x and z move: with W = 40 and D = 10, (40, 3, 0)
  // is written as (20, 3, -5).
  return WriteSectionXYZ(*this, path, [W2, D2](const SAtom& s) {
    return FPoint3D(s.viewX - double(W2), s.viewY, s.viewZ - double(D2));
  });
}

bool TCrossSection::SaveViewAsXYZFile(const QString& path) {
  const FPoint3D c = WrittenAtomsViewCentre(*this);
  return WriteSectionXYZ(*this, path,
                         [c](const SAtom& s) { return FPoint3D(s.viewX - c.x, s.viewY - c.y, s.viewZ - c.z); });
}
