// The first say of cross-sections and interfaces over presses and keys in
// their drawing areas: picking atoms and pattern spots, the add-atom,
// delete-atom and picker tools, the atom radius and Undo keys. A press that
// returns false is left to the drawing area.

#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "app/TToolWindow.h"
#include "core/Colors.h"
#include "core/Numerics.h"
#include "core/TObjectList.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalView.h"
#include "crystal/TUnitCell.h"
#include "interface/TCrossSection.h"
#include "interface/TInterface.h"

namespace {

// The tool numbers that mousePressEvent switches on. The cross-section handles kPointer, kAddAtom
// and kDeleteAtom and declines other tools, while the interface handles all five and takes a press
// of an unlisted tool as well.
constexpr int kPointer = 0, kAddAtom = 5, kRotate = 8, kDeleteAtom = 14, kPicker = 16;

QPoint PressPoint(QMouseEvent* event) {
  const QPointF at = event->position();
  return QPoint(inear(at.x()), inear(at.y()));
}

int ClickElement() { return GetCurrentTool() == kAddAtom ? gCurrentElementToAdd : 29; }

}  // namespace

// ---- click resolution

long TSectionModel::GetCrossSectionClick(QPoint* point, FPoint3D* viewPoint, QPoint*, SAtom* atom, bool snap, bool) {
  // No snapped point is passed on: for a cross-section GetSectionClick moves *point itself onto
  // the atom that was hit.
  return GetSectionClick(point, viewPoint, nullptr, atom, snap, ClickElement());
}

long TSectionModel::GetInterfaceClick(QPoint* point, FPoint3D* viewPoint, QPoint* snapped, SAtom* atom, bool snap,
                                      bool) {
  // Works on a copy, so the caller's point keeps the press and the atom's position goes out
  // through snapped. When snapping finds no atom the result is -1 and snapped holds the unmoved
  // press.
  QPoint at = point ? *point : QPoint();
  QPoint shown;
  const long result = GetSectionClick(&at, viewPoint, &shown, atom, snap, ClickElement());
  if (snapped) *snapped = shown;
  return result;
}

// ---- shared steps of the presses

bool TSectionModel::PressOnDefinedCell(QPoint p) {
  // True only when this press newly selects a complete cell. A press beside a selected cell
  // deselects it and still reports false, so the caller goes on to look for atoms or spots under
  // the same press.
  TUnitCell* cell = definedUnitCell;
  if (!cell || !cell->complete) return false;
  QPoint at = p;
  const bool on = cell->InObject(at);
  if (cell->IsSelected() && !on) {
    cell->Select(false);
    return false;
  }
  if (!cell->IsSelected() && on) {
    cell->Select(true);
    UpdateWindow();
    return true;
  }
  return false;
}

void TSectionModel::ToggleOverlayAt(QPoint p) {
  if (!objectList) return;
  QPoint at = p;
  if (TObject* hit = objectList->GetListObject(at)) hit->Select(!hit->IsSelected());
}

bool TSectionModel::SpotAt(TCrystal* crystal, QPoint p) {
  TCrystalLatticeView* lattice = crystal ? CrystalLatticeView(crystal, false) : nullptr;
  return lattice && lattice->HasReflectionAt(p);
}

void TSectionModel::PatternCentreOf(TCrystal* crystal) {
  TCrystalLatticeView* lattice = crystal ? CrystalLatticeView(crystal, false) : nullptr;
  if (!lattice) return;
  const QPoint c = lattice->CentrePoint();
  rotationCentreX = c.x(), rotationCentreY = c.y();
}

// ---- keys (both models)

bool TSectionModel::keyPressEvent(QKeyEvent* event) {
  // An installed hook replaces the whole handler and runs before the null test, so it must cope
  // with a null event itself.
  if (keyPressHook) return keyPressHook(this, event);
  if (!event) return false;
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool option = mods & Qt::AltModifier;

  // Ctrl+Z (Command+Z): Undo of the newest annotation.
  if (key == Qt::Key_Z && (mods & Qt::ControlModifier)) {
    if (!objectList || objectList->count < 1) return false;
    objectList->RemoveObject(0);
    clearSelectedAtomList();
    return true;
  }
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    // A selected overlay claims the key first, with or without Alt; only when nothing is selected
    // does Alt turn it into the reset of the atom size factor.
    if (objectList && objectList->GetSelectedObject()) {
      DeleteSelectedObjects();
      return true;
    }
    if (!option) return false;
    atomSizeFactor = 0.5f;
    return true;
  }
  const bool smaller = key == Qt::Key_Left || key == Qt::Key_Down;
  const bool larger = key == Qt::Key_Up || key == Qt::Key_Right;
  if ((!smaller && !larger) || !option) return false;
  // Equal steps up and down cancel apart from rounding: 0.5 grows to 0.55 and shrinks back to 0.5.
  atomSizeFactor = float(smaller ? double(atomSizeFactor) / 1.1 : double(atomSizeFactor) * 1.1);
  UpdateAtomSize();
  return true;
}

// ---- cross-section presses

bool TCrossSection::mousePressEvent(QMouseEvent* event, int tool) {
  if (!event) return false;
  QPoint p = PressPoint(event);
  switch (tool) {
    case kPointer: {
      if (latticeView == 1 || latticeView == 2) {
        // Selecting the cell still returns false here, unlike in the interface, so the drawing
        // area also gets the press.
        if (PressOnDefinedCell(p)) return false;
        if (SpotAt(crystal.get(), p)) {
          PatternCentreOf(crystal.get());
          return true;
        }
        QPoint at = p;
        // Only view 2 tests atoms besides spots; a hit takes the press but leaves the rotation
        // centre where it was.
        return latticeView == 2 && GetSectionClick(&at, nullptr, nullptr, nullptr, true) >= 0;
      }
      if (PressOnDefinedCell(p)) return false;
      QPoint at = p;
      if (GetSectionClick(&at, nullptr, nullptr, nullptr, true) >= 0) {
        rotationCentreX = viewOrigin.x + viewShift[0];
        rotationCentreY = viewOrigin.y + viewShift[1];
        return true;
      }
      ToggleOverlayAt(p);
      return false;
    }
    case kAddAtom:
      addAtom(p);
      return true;
    case kDeleteAtom:
      DeleteAtom(p, OptionForPress(event));
      return true;
    default:
      return false;
  }
}

// ---- interface presses

bool TInterface::mousePressEvent(QMouseEvent* event, int tool) {
  if (!event) return false;
  QPoint p = PressPoint(event);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // A press that is taken keeps its offset from the rotation centre.
  auto taken = [this, p](bool handled) {
    // The argument is evaluated before this body runs, so a pick has already moved the centre:
    // with the centre at 200 and the press at 230 the offset is 30. A declined press leaves the
    // old offset.
    if (handled) {
      pressOffsetX = p.x() - rotationCentreX;
      pressOffsetY = p.y() - rotationCentreY;
    }
    return handled;
  };
  // An atom under the press: its grain is grabbed, the view turns about its centre.
  auto pick = [this, p]() {
    QPoint at = p;
    SAtom hit;
    if (GetSectionClick(&at, nullptr, nullptr, &hit, true) < 0) return false;
    grabbedCrystal = OwnerOf(hit);
    rotationCentreX = viewOrigin.x + viewShift[0];
    rotationCentreY = viewOrigin.y + viewShift[1];
    return true;
  };
  // A spot of A's pattern, else of B's; both are drawn about A's centre.
  auto spots = [this, p]() {
    TCrystal* grain = SpotAt(crystalA, p) ? crystalA : SpotAt(crystalB, p) ? crystalB : nullptr;
    if (!grain) return false;
    grabbedCrystal = grain;
    PatternCentreOf(crystalA);
    return true;
  };

  switch (tool) {
    case kPointer:
      if (PressOnDefinedCell(p)) return taken(true);
      grabbedCrystal = nullptr;
      switch (latticeView) {
        // The order matters: spots() runs only if no atom was hit, otherwise it could overwrite
        // the grain and centre that pick() has just set.
        case 2: return taken(pick() || spots());
        case 1: return taken(spots());
        case 0:
          if (pick()) return taken(true);
          ToggleOverlayAt(p);
          return false;
        default: return taken(true);
      }
    case kRotate:
      grabbedCrystal = nullptr;
      if ((latticeView == 0 || latticeView == 2) && shift) {
        const int w = window ? window->width() : displayWidth, h = window ? window->height() : displayHeight;
        // Shift sets a fixed centre without picking, so no grain stays grabbed. The division is in
        // whole numbers: a width of 802 gives 801 / 4 = 200 before the pan is added.
        rotationCentreX = (w - 1) / 4 + viewShift[0];
        rotationCentreY = (h - 1) / 4 + viewShift[1];
        return taken(true);
      }
      switch (latticeView) {
        case 2: return taken(pick() || spots());
        case 1: return taken(spots());
        case 0: return taken(pick());
        default: return taken(true);
      }
    case kAddAtom:
      addAtom(p);
      return taken(true);
    case kDeleteAtom:
      DeleteAtom(p, OptionForPress(event));
      return taken(true);
    case kPicker: {
      if (objectList) objectList->DeselectAllObjects();
      QPoint at = p;
      SAtom hit;
      if (GetSectionClick(&at, nullptr, nullptr, &hit, true) < 0 || !hit.sourceAtom) return false;
      // The colour goes to the atom in screenAtoms, since hit is a local copy that vanishes with
      // this call.
      SAtom& source = *hit.sourceAtom;
      QColor chosen = ToQColor(source.atom.color);
      if (ChooseColor(&chosen)) {
        RGBColorF colour;
        ConvertQColorToRGBColor(&chosen, &colour);
        source.setColor(colour);
        TCrystal* owner = OwnerOf(source);
        // With Shift the colour spreads to the whole basis site: the grain's basis atom, then each
        // screen atom of the same grain, element and basis index. Screen atoms hold their own
        // copies of the atom data, hence the separate loop.
        if (shift && owner) {
          const int16_t element = source.atom.atomicNumber;
          const int32_t basis = source.atom.basisIndex;
          for (long i = 0; i < owner->numBasisAtoms && owner->basisAtoms; ++i)
            if (i == basis && owner->basisAtoms[i].atomicNumber == element) owner->basisAtoms[i].color = colour;
          owner->UpdateAtomStyles();
          for (int i = 0; i < screenAtomCount; ++i) {
            SAtom& s = screenAtoms[i];
            if (OwnerOf(s) == owner && s.atom.atomicNumber == element && s.atom.basisIndex == basis) s.setColor(colour);
          }
          if (owner->siteBrowser) owner->siteBrowser->update();
        }
      }
      return taken(true);
    }
    default:
      return taken(true);
  }
}
