#include "selection/T3DSelection.h"

#include <cmath>

#include "core/FourCC.h"
#include "crystal/TCrystalObject.h"

T3DSelection::T3DSelection(TCrystalObject* object) : TObject(object ? object->window : nullptr), crystal(object) {
  objectType = FourCC("sel3");
  SetInfo("Selection 3D");
  selected = false;
  complete = true;
}

T3DSelection::~T3DSelection() = default;

bool T3DSelection::IsNullSelection() {
  if (!selectionVolume || !screenVolume) return true;
  const FPoint3D p0 = screenVolume->corner(0), p1 = screenVolume->corner(1);
  return std::fabs(p1.x - p0.x) < 6 && std::fabs(p1.y - p0.y) < 6;
}

void T3DSelection::SetDefined(bool on) {
  defined = on;
  if (on) selected = true;
}

FPoint3D T3DSelection::SelectionToScreen(FPoint3D p) { return CrystalObjectToView(crystal, p); }
FPoint3D T3DSelection::ScreenToSelection(FPoint3D p) { return ViewToCrystalObject(crystal, p); }
void T3DSelection::SelectionToScreen(TVolume* v) { CrystalObjectToView(crystal, v); }
void T3DSelection::ScreenToSelection(TVolume* v) { ViewToCrystalObject(crystal, v); }

void T3DSelection::SetScreenSelectionVolume() {
  if (!selectionVolume || !screenVolume) return;
  *screenVolume = *selectionVolume;
  SelectionToScreen(screenVolume.get());
}

void T3DSelection::SetSelectionVolume() {
  if (!selectionVolume || !screenVolume) return;
  *selectionVolume = *screenVolume;
  ScreenToSelection(selectionVolume.get());
}

T3DCuboidSelection::T3DCuboidSelection(FVolume& box, TCrystalObject* object) : T3DSelection(object) {
  objectType = FourCC("tsel");
  SetInfo("Selection");
  selectionVolume = std::make_unique<TCuboid>();
  screenVolume = std::make_unique<TCuboid>();
  for (int i = 0; i < 8; ++i) selectionVolume->setCorner(i, box.corner(i));
  SetScreenSelectionVolume();
  defined = true;
}

bool T3DCuboidSelection::IsInside(FPoint3D& point, bool convert) {
  if (!selectionVolume) return false;
  FPoint3D p = convert ? ScreenToSelection(point) : point;
  return selectionVolume->PointInVolume(p);
}
