// The crystal view operations the area's tools reach: the atom under a point,
// panning, and fitting the view to the area.

#include "crystal/TCrystal.h"
#include "drawing/TCrystalDrawingArea.h"

bool TCrystalDrawingArea::FindAtom(QPoint& p, SAtom* result) { return crystal->findAtom(p, result); }

void TCrystalDrawingArea::PanCrystal(float dx, float dy) { crystal->PanView(dx, dy); }

void TCrystalDrawingArea::FitCrystal(QRect& r, bool refit) {
  if (refit) crystal->SetDisplayRect(r);
  else crystal->UpdateDisplayRect(r);
}
