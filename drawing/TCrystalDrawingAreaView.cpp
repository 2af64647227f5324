// The few crystal view operations the area needs that the crystal does not
// offer yet: the atom under a point, panning, and fitting the view to the area.
// Each is one place to forward to the crystal's own operation once it exists.

#include <algorithm>

#include "crystal/TCrystal.h"
#include "drawing/TCrystalDrawingArea.h"

bool TCrystalDrawingArea::FindAtom(QPoint& p, SAtom* result) {
  if (!crystal || !crystal->screenAtoms || !result) return false;
  // Frontmost first: the screen atoms are sorted by ascending depth.
  for (int i = crystal->screenAtomCount - 1; i >= 0; --i) {
    SAtom& s = crystal->screenAtoms[i];
    if (s.drawingState == kDrawHidden || s.drawingState == kDrawCut) continue;
    const float ex = float(p.x() - s.screenX), ey = float(p.y() - s.screenY);
    const float r2 = float(s.screenRadius) * float(s.screenRadius);
    if (std::max(10.0f, r2) <= ex * ex + ey * ey) continue;
    *result = s;
    result->sourceAtom = &s;
    p = QPoint(int(s.screenX), int(s.screenY));
    return true;
  }
  return false;
}

void TCrystalDrawingArea::PanCrystal(float dx, float dy) {
  // Screen y grows downwards, the view's y upwards.
  crystal->viewShift[0] -= short(dx);
  crystal->viewShift[1] += short(dy);
  crystal->SetCenter();
  crystal->UpdateViewAtoms();
}

void TCrystalDrawingArea::FitCrystal(QRect& r) {
  crystal->displayRect = r;
  crystal->displayWidth = short(r.width());
  crystal->displayHeight = short(r.height());
  crystal->SetTMatrix();
  crystal->SetSMatrix();
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  crystal->CreateUnitCellViewAtoms();
  crystal->UpdateViewAtoms();
}
