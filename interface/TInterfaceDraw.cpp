// The interface's own drawing: the painter path by display mode and the
// OpenGL spheres of the grains shown.

#include <QPainter>

#include "crystal/TCrystal.h"
#include "crystal/TUnitCell.h"
#include "interface/SectionDrawing.h"
#include "interface/TInterface.h"

void TInterface::Draw(QPainter& painter) {
  // Antialiasing is the drawing area's choice (its antialias flag).
  QList<TCrystal*> patterns;
  if (crystalA && showCrystalA) patterns << crystalA;
  if (crystalB && showCrystalB) patterns << crystalB;
  switch (latticeView) {
    case 0:
      Draw2DScreenBalls(painter);
      DrawPasteBuffer(painter);
      break;
    case 2:
      Draw2DScreenBalls(painter);
      DrawPasteBuffer(painter);
      DrawSectionLattices(painter, *this, patterns);
      break;
    case 1:
      DrawSectionLattices(painter, *this, patterns);
      return;
    default:
      return;
  }
  if (boundary) boundary->Draw(painter, this);
  if (definedUnitCell) DrawDefinedUnitCell(painter, *this, *definedUnitCell);
  DrawObjects(painter);
}

void TInterface::Draw(QWidget*) {
  DrawSectionAtomsGL(*this, [this](const SAtom& s) {
    TCrystal* owner = OwnerOf(s);
    return !((owner == crystalA && !showCrystalA) || (owner == crystalB && !showCrystalB));
  });
}
