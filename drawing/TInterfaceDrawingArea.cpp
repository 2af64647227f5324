/*
 * Adds to the shared section canvas what concerns two crystals: dimming one of them inside the 3D
 * selection, moving grains and the menus for both. The base class receives the mouse events and
 * calls the overrides here from its press, move and menu handling. Whatever moves a grain ends in
 * AfterGrainsMoved, which renews the screen positions and then the dimming. The two dim flags say
 * what DimModel has to apply or undo.
 */
#include "drawing/TInterfaceDrawingArea.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "interface/TInterface.h"

TInterfaceDrawingArea::TInterfaceDrawingArea(TInterface* interface, QWidget* w)
    : TSectionDrawingAreaBase(interface, w) {}

// The unchecked cast holds because the constructor accepts nothing but a TInterface as the model.
TInterface* TInterfaceDrawingArea::Interface() const { return static_cast<TInterface*>(model); }

void TInterfaceDrawingArea::DimModel(bool on) {
  TSectionDrawingAreaBase::DimModel(on);
  TArea3DSelection* s = current3DSelection.get();
  if (crystalADimmed) Interface()->dimCrystalAInside(s, on);
  if (crystalBDimmed) Interface()->dimCrystalBInside(s, on);
}

void TInterfaceDrawingArea::ClearDimFlags() {
  TSectionDrawingAreaBase::ClearDimFlags();
  crystalADimmed = crystalBDimmed = false;
}

// False tells the caller that nothing changed and no repaint is needed.
bool TInterfaceDrawingArea::PressInterfaceTool(QPoint p) {
  if (Interface()->latticeDisplayMode != 4) {
    PutMessage("You must be displaying penetrating lattices");
    return false;
  }
  Interface()->DefineInterfaceSegment(p, shiftDown);
  return true;
}

// The grains move while the selection stays, so other atoms may now lie inside it. The positions
// have to be renewed first, then the dimming is applied again from the flags.
void TInterfaceDrawingArea::AfterGrainsMoved() {
  model->SetScreenPositions();
  if (current3DSelection) {
    model->ResetAtomsInSelection();
    DimModel(true);
  }
}

void TInterfaceDrawingArea::ShiftGrainDrag(float dx, float dy) {
  model->ClearPasteBuffer();
  Interface()->ShiftGrain(lastMousePosition, dx, dy);
  lastMousePosition = currentMousePosition;
  AfterGrainsMoved();
}

// The first thing present is moved: the paste buffer, else the selected atoms, else the grain.
void TInterfaceDrawingArea::OptionDragAtoms(float dx, float dy) {
  FPoint3D d = DragInModel();
  if (model->pasteBuffer) model->MovePasteBuffer(float(d.x), float(d.y), float(d.z));
  else if (!model->selectedAtoms.isEmpty()) model->MoveSelectedAtoms(float(d.x), float(d.y), float(d.z));
  else ShiftGrainDrag(dx, dy);
}

void TInterfaceDrawingArea::RotateDrag(float dx, float dy, double theta) {
  if (optionDown) {
    model->ClearPasteBuffer();
    Interface()->RotateInterfaceGrains(lastMousePosition, dx, dy);
    AfterGrainsMoved();
  } else if (shiftDown) {
    // theta is in radians and positive for a clockwise turn on the screen, where y runs downward;
    // a clockwise quarter turn is passed on as -90. The free rotation below takes raw pixel steps,
    // not dy, whose sign is reversed.
    model->Rotate(-theta * gRadToDegree, kRotZAxis);
    model->SetScreenPositions();
  } else {
    model->Rotate(short(currentMousePosition.x() - lastMousePosition.x()),
                  short(currentMousePosition.y() - lastMousePosition.y()), false);
    model->SetScreenPositions();
  }
}

void TInterfaceDrawingArea::HandOptionDrag(float dx, float dy) {
  if (model->pasteBuffer) {
    FPoint3D d = DragInModel();
    if (shiftDown) ConstrainToLargest(d);
    model->MovePasteBuffer(float(d.x), float(d.y), float(d.z));
  } else {
    ShiftGrainDrag(dx, dy);
  }
}

void TInterfaceDrawingArea::AddSelectionMenuMiddle(QMenu* menu) {
  const QString a = QString::fromUtf8(Interface()->crystalA ? Interface()->crystalA->name : "");
  const QString b = QString::fromUtf8(Interface()->crystalB ? Interface()->crystalB->name : "");
  const bool penetrating = Interface()->latticeDisplayMode == 4;
  // The pairing is crossed on purpose: the precipitate of A is previewed by dimming B, so A's
  // entry carries B's slot and flag, and the reverse.
  AddCommand(menu, "Preview " + a + " Precipitate", "doCommandDimCrystalBInSelection", true, crystalBDimmed,
             penetrating);
  AddCommand(menu, "Preview " + b + " Precipitate", "doCommandDimCrystalAInSelection", true, crystalADimmed,
             penetrating);
  menu->addSeparator();
  const bool canCreate = current3DSelection && penetrating;
  AddCommand(menu, "Create " + a + " Precipitate", "doCommandCreateAPrecipitate", false, false, canCreate);
  AddCommand(menu, "Create " + b + " Precipitate", "doCommandCreateBPrecipitate", false, false, canCreate);
  menu->addSeparator();
}

void TInterfaceDrawingArea::MainMenu(QContextMenuEvent* event) {
  TInterface* in = Interface();
  const QString a = QString::fromUtf8(in->crystalA ? in->crystalA->name : "");
  const QString b = QString::fromUtf8(in->crystalB ? in->crystalB->name : "");
  QMenu menu;
  AddCommand(&menu, "Edit...", "doCommandInterfaceEdit");
  AddCommand(&menu, "More Options...", "doCommandInterfaceOptions");
  menu.addSeparator();
  if (in->latticeView != 0) {
    AddCommand(&menu, QString("Edit Reciprocal Lattice for %1").arg(a), "doSetReciprocalLatticeOptionsCrystalA");
    AddCommand(&menu, QString("Edit Reciprocal Lattice for %1").arg(b), "doSetReciprocalLatticeOptionsCrystalB");
    menu.addSeparator();
  }
  AddViewAndModelSubmenus(&menu);
  menu.addSeparator();
  // These two entries have no slot, so choosing them runs no window command; the flags are
  // switched below by comparing the returned action. A dismissed menu returns null and matches
  // neither.
  QAction* showA = AddCommand(&menu, QString("Show Crystal %1 (A)").arg(a), nullptr, true, in->showCrystalA);
  QAction* showB = AddCommand(&menu, QString("Show Crystal %1 (B)").arg(b), nullptr, true, in->showCrystalB);
  menu.addSeparator();
  AddLayerAndCreateItems(&menu);
  QAction* chosen = ExecMenu(&menu, event);
  if (chosen == showA) in->showCrystalA = !in->showCrystalA;
  if (chosen == showB) in->showCrystalB = !in->showCrystalB;
}
