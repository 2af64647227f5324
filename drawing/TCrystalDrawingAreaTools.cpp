// The mouse tools and keys of the crystal drawing area.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QBitmap>
#include <QPixmap>
#include <cmath>
#include <cstdio>

#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "core/Colors.h"
#include "core/TCrystalSurfacePlane.h"
#include "image/TImage.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "drawing/PlaneTool.h"
#include "drawing/TCrystalDrawingArea.h"

namespace {

QCursor ZoomCursor(const char* picture) {
  // A mask of another size than the pixmap is skipped, because QPixmap::setMask needs both to
  // match; the cursor then shows the picture unmasked.
  QBitmap mask(QStringLiteral(":/Images/zoomCursorMask.png"));
  QPixmap pixmap(QString::fromLatin1(picture));
  if (!mask.isNull() && mask.size() == pixmap.size()) pixmap.setMask(mask);
  return QCursor(pixmap);  // the hot spot defaults to the centre
}

// Toggles the first group of a list hit at p; writes it back; true on a hit.
template <typename Group, typename Apply>
bool ToggleFirstHit(QList<Group>& groups, QPoint& p, Apply apply) {
  for (int i = 0; i < groups.size(); ++i) {
    // The work is done on a copy, and the assignment back to groups[i] is what makes the change
    // last, nested rings included. apply must set the selected state itself, since the helper only
    // computes the opposite of the present one. The search ends at the first hit, so overlapping
    // groups later in the list keep their state.
    Group group = groups[i];
    if (!group.InObject(p)) continue;
    bool on = !group.IsSelected();
    apply(group, on, i);
    groups[i] = group;
    return true;
  }
  return false;
}

void SelectRings(QList<TRingGroup>& rings, bool on) {
  for (TRingGroup& ring : rings) ring.Select(on);
}

bool AnyRingHit(QList<TRingGroup>& rings, QPoint& p) {
  for (TRingGroup& ring : rings)
    if (ring.InObject(p)) return true;
  return false;
}

// format must hold exactly one %s. Characters outside Latin-1 are lost in the conversion, and text
// beyond 255 characters is cut off by snprintf.
void ReportLine(const char* format, const QString& name) {
  char text[256];
  std::snprintf(text, sizeof text, format, name.toLatin1().constData());
  Report(text);
}

void ReportIndex(const char* format, int index) {
  char text[64];
  std::snprintf(text, sizeof text, format, index);
  Report(text);
}

}  // namespace

// ---- selections

T3DSelection* TCrystalDrawingArea::CrystalSelection() {
  // Returns null when there is no 3D selection, so callers test the result before handing it to
  // the crystal.
  return current3DSelection ? current3DSelection->CrystalSelection() : nullptr;
}

void TCrystalDrawingArea::Delete3DSelection() {
  if (!current3DSelection) return;
  // Undimming has to come first: it asks CrystalSelection() which atoms lie inside, and after the
  // reset that answer is null and the atoms would stay dimmed.
  Delete3DSelectionDimming();
  current3DSelection.reset();
}

// Sends the four display flags to the crystal again after the volume or the model has moved and
// other atoms fall inside it. Only flags that differ from their defaults (not dimmed, drawn) are
// sent, so this call does not undo an earlier dimming or hiding.
void TCrystalDrawingArea::Reapply3DDisplayFlags() {
  T3DSelection* s = CrystalSelection();
  if (!s) return;
  if (dimInside) crystal->dimAtomsInside(s, true);
  if (dimOutside) crystal->dimAtomsOutside(s, true);
  if (!drawInside) crystal->drawAtomsInside(s, false);
  if (!drawOutside) crystal->drawAtomsOutside(s, false);
}

// Starts or extends a 2D selection; a 3D one is dropped because the two kinds exclude each other.
// Rectangles and ovals are replaced unless the press lands inside the present one. A polygon takes
// one press per corner.
void TCrystalDrawingArea::AreaSelectionPress(int tool, QPoint& p, Qt::KeyboardModifiers modifiers) {
  current3DSelection.reset();
  DeselectAllObjects();
  TSelectionMaker* maker = GetSelectionMaker();
  if (tool == kToolPolygon) {
    TAreaSelection* s = currentSelection.get();
    // Three cases: an open polygon gets the press as its next corner, a finished polygon hit by
    // the press is kept, and anything else is replaced by a new selection. DoMouseDown returning
    // true ends the drawing and hands over to the pointer tool.
    if (s && s->IsPolygon() && !s->IsDefined()) {
      if (s->DoMouseDown(p)) SetCurrentTool(kToolPointer);
    } else if (!(s && s->IsPolygon() && s->IsDefined() && s->InObject(p))) {
      // Without a registered maker the old selection is still removed and none takes its place,
      // hence the null test that follows.
      currentSelection.reset(maker ? maker->MakeAreaSelection(tool, p, modifiers, this) : nullptr);
      if (currentSelection) currentSelection->Select(true);
    }
  } else if (!(currentSelection && currentSelection->InObject(p))) {
    currentSelection.reset(maker ? maker->MakeAreaSelection(tool, p, modifiers, this) : nullptr);
  }
  update();
}

// The 3D counterpart of AreaSelectionPress, with the same three polygon cases. It drops the 2D
// selection first.
void TCrystalDrawingArea::Volume3DSelectionPress(int tool, QPoint& p, Qt::KeyboardModifiers modifiers) {
  DeselectAllObjects();
  currentSelection.reset();
  TSelectionMaker* maker = GetSelectionMaker();
  TArea3DSelection* s = current3DSelection.get();
  // Goes through Delete3DSelection so that atoms dimmed for the old volume are restored before it
  // is destroyed. After this runs, s points to a deleted object and must not be used.
  auto replace = [&] {
    Delete3DSelection();
    current3DSelection.reset(maker ? maker->Make3DSelection(tool, p, modifiers, crystal) : nullptr);
  };
  if (tool == kTool3DPolygon) {
    if (s && s->IsPolygon() && !s->IsDefined()) {
      if (s->DoMouseDown(p)) SetCurrentTool(kToolPointer);
    } else if (!(s && s->IsPolygon() && s->IsDefined() && s->InObject(p))) {
      replace();
      if (current3DSelection) current3DSelection->Select(true);
      dimInside = dimOutside = false;
    }
  } else if (!(s && s->InObject(p))) {
    replace();
  }
  update();
}

// ---- press

void TCrystalDrawingArea::ZoomPress(bool shift, bool option) {
  // The previous value is kept because the crystal is given the ratio of new to old, not the new
  // magnification. At 2.0, a plain press gives 2.2 and passes 1.1; Shift gives 4.0 and passes 2;
  // Option with Shift gives 1.0 and passes 0.5.
  float old = float(magnification);
  double factor = option ? (shift ? 0.5 : 1 / 1.1) : (shift ? 2.0 : 1.1);
  magnification *= factor;
  crystal->ChangeMagnification(float(magnification / old));
  if (backgroundImage && imageScaled) scaleImageToModel();
  update();
}

// Tries base pairs, bases, furanoses, backbones and plain rings in that order and toggles the
// first one hit, so a press that hits both a pair and one of its bases toggles the pair. The ||
// keeps the base search from running after a pair hit. Each success refreshes the view atoms;
// false lets the caller go on to single atoms.
bool TCrystalDrawingArea::PickDnaGroup(QPoint& p, bool shift) {
  TCrystalObject& c = *crystal;
  if (ToggleFirstHit(c.basePairGroups, p, [](TDnaBasePairGroup& g, bool on, int) {
        g.Select(on);
        if (on) ReportLine("DNA BasePair '%s' \n", g.name);
        SelectRings(g.rings, on);
      }) ||
      ToggleFirstHit(c.baseGroups, p, [](TDnaBaseGroup& g, bool on, int) {
        g.Select(on);
        if (on) ReportLine("DNA BaseGroup '%s' \n", g.name);
        SelectRings(g.rings, on);
      })) {
    crystal->UpdateViewAtoms();
    return true;
  }
  if (ToggleFirstHit(c.furanoseGroups, p, [&](TDnaFuranoseGroup& g, bool on, int) {
        g.Select(on);
        g.ring.Select(on);
        if (on) Report("DNA Furanose Group\n");
        // With Shift the backbone under the same point follows the furanose: it takes the
        // furanose's new state instead of toggling its own, so the two end up alike.
        if (!shift) return;
        for (int i = 0; i < c.backboneGroups.size(); ++i) {
          TDnaBackboneGroup backbone = c.backboneGroups[i];
          if (!AnyRingHit(backbone.rings, p)) continue;
          if (on) ReportIndex("DNA Backbone #%d\n", i);
          SelectRings(backbone.rings, on);
          for (int index : backbone.atoms)
            if (TAtom* a = c.ViewAtom(index)) a->drawingState = on ? kDrawMarked : kDrawNormal;
          c.backboneGroups[i] = backbone;
          break;
        }
      })) {
    crystal->UpdateViewAtoms();
    return true;
  }
  // Written out instead of using ToggleFirstHit because a backbone is hit through its rings, not
  // through InObject on the group.
  for (int i = 0; i < c.backboneGroups.size(); ++i) {
    TDnaBackboneGroup backbone = c.backboneGroups[i];
    if (!AnyRingHit(backbone.rings, p)) continue;
    bool on = !backbone.IsSelected();
    backbone.Select(on);
    if (on) ReportIndex("DNA Backbone #%d\n", i);
    SelectRings(backbone.rings, on);
    c.backboneGroups[i] = backbone;
    crystal->UpdateViewAtoms();
    return true;
  }
  if (ToggleFirstHit(c.ringGroups, p, [](TRingGroup& g, bool on, int i) {
        g.Select(on);
        if (on) ReportIndex("Ring #%d \n", i);
      })) {
    crystal->UpdateViewAtoms();
    return true;
  }
  return false;
}

// Settles the area selections first, then display objects, DNA groups, and last single atoms or
// the crystal. A press that selects an area or edits its anchor points returns early; one that
// deselects an area carries on and can pick something else.
void TCrystalDrawingArea::PickingPress(QMouseEvent* event, QPoint& p, bool option, bool shift) {
  if (currentSelection) {
    TAreaSelection* s = currentSelection.get();
    QPointF f(p);
    if (s->IsSelected() && !s->InObject(p)) {
      s->Select(false);
    } else if (!s->IsSelected() && s->InObject(p) && !s->IsInside(f, true)) {
      s->Select(true);
      update();
      return;
    }
  } else if (current3DSelection) {
    TArea3DSelection* s = current3DSelection.get();
    bool on = s->InObject(p);
    // On a selected volume, Option inserts an anchor point at the press and Option with Shift
    // removes one. Without Option a hit falls through and the volume stays selected, so the
    // following drag moves it.
    if (s->IsSelected() && on && option) {
      if (shift) s->RemoveAnchorPoint(p);
      else s->InsertAnchorPoint(p);
      update();
      return;
    }
    if (s->IsSelected() && !on) {
      s->Select(false);
    } else if (!s->IsSelected() && on) {
      s->Select(true);
      update();
      return;
    }
  }
  DeselectAllObjects();
  // DeselectAllObjects returns early when no display list exists, so the pointer is cleared here
  // too.
  currentObject = nullptr;
  if (displayList)
    if (TObject* hit = displayList->GetListObject(p)) {
      hit->Select(true);
      currentObject = hit;
    }
  // The crystal keeps an object list of its own, apart from the area's display list; both are
  // searched, so one press can select an object in each.
  if (crystal->objectList) {
    crystal->objectList->DeselectAllObjects();
    if (TObject* hit = crystal->objectList->GetListObject(p)) hit->Select(true);
  }
  if (PickDnaGroup(p, shift)) {
    update();
    return;
  }
  SAtom atom;
  // FindAtom takes a non-const reference; the copy keeps p unchanged for the background image test
  // below.
  QPoint q = p;
  if (FindAtom(q, &atom)) {
    const TAtom* record = crystal->ViewAtom(atom.viewIndex);
    // The first three numbers come from the atom found, the three in parentheses from its view
    // atom record. Without a record both sets show the same values.
    const TAtom& r = record ? *record : atom.atom;
    char text[256];
    std::snprintf(text, sizeof text, "Atom: %s%s\t x = %.2f, y = %.2f, z = %.2f (xc = %.2f, yc =%.2f, zc = %.2f)\n",
                  atom.atom.symbol ? atom.atom.symbol : "", atom.atom.name, atom.atom.x, atom.atom.y, atom.atom.z,
                  r.x, r.y, r.z);
    Report(text);
    if (backgroundImage) backgroundImage->Select(false);
  } else {
    // With no atom under the pointer the crystal gets the press, and the background image is
    // selected or deselected by whether the press lies on it. An atom hit deselects the image
    // instead.
    crystal->mousePressEvent(event, kToolPointer);
    if (backgroundImage) backgroundImage->Select(backgroundImage->InObject(p));
  }
  update();
}

void TCrystalDrawingArea::FinishPlane() { FinishPlaneTool(crystal, planeUnderConstruction); }

void TCrystalDrawingArea::PlanePress(QPoint& p, bool option) {
  SAtom atom;
  QPoint q = p;
  if (!FindAtom(q, &atom)) return;
  // PressPlaneTool adds the atom to the plane being built and returns true when the plane is ready
  // to be finished. A press that misses every atom leaves the plane as it was.
  if (PressPlaneTool(crystal, planeUnderConstruction, atom, option)) FinishPlane();
  update();
}

void TCrystalDrawingArea::PickerPress(QPoint& p, bool option, bool shift) {
  SAtom atom;
  QPoint q = p;
  if (!FindAtom(q, &atom)) return;
  // Works on the source atom when there is one, so the change reaches more than the local copy
  // filled in by FindAtom.
  SAtom& clicked = atom.sourceAtom ? *atom.sourceAtom : atom;
  // Option samples the clicked colour and changes no atom. The sample is allocated once and
  // overwritten by later ones; while it exists, plain presses apply it without opening the colour
  // dialog.
  if (option) {
    if (!gReplaceColor) gReplaceColor = new RGBColorF(clicked.atom.color);
    *gReplaceColor = clicked.atom.color;
    return;
  }
  RGBColorF colour;
  bool apply = false;
  if (gReplaceColor) {
    colour = *gReplaceColor;
    apply = true;
  } else {
    QColor start;
    ConvertRGBColorToQColor(&clicked.atom.color, &start);
    // The dialog starts from the atom's present colour; a false result leaves apply unset and no
    // atom is recoloured.
    apply = ChooseColor(&start);
    if (apply) ConvertQColorToRGBColor(&start, &colour);
  }
  if (apply) {
    // Changes the atom on screen and also the basis atom it refers to. The index is checked
    // against numBasisAtoms, so an atom without a valid basis entry gets the screen change alone.
    auto recolour = [&](SAtom& s) {
      s.setColor(colour);
      TAtom* record = crystal->ViewAtom(s.viewIndex);
      if (record && crystal->basisAtoms && record->basisIndex >= 0 && record->basisIndex < crystal->numBasisAtoms)
        crystal->basisAtoms[record->basisIndex].color = colour;
    };
    // Shift recolours the atoms of the same element, type and drawing state as the clicked one.
    // Hidden atoms are skipped, as are those whose visibility is not within 0.001 of 1: 0.9995
    // passes, 0.5 does not. Colour takes no part in the match, so recolouring the clicked atom
    // midway does not upset the loop.
    if (shift) {
      const TAtom& a = clicked.atom;
      for (int i = 0; i < crystal->screenAtomCount; ++i) {
        SAtom& s = crystal->screenAtoms[i];
        if (std::fabs(s.atom.visibility - 1.0f) <= 0.001f && s.atom.drawingState != kDrawHidden &&
            s.atom.atomicNumber == a.atomicNumber && s.atom.atomType == a.atomType &&
            s.atom.drawingState == a.drawingState)
          recolour(s);
      }
    } else {
      recolour(clicked);
    }
    crystal->deselectAllAtoms();
    update();
  }
  crystal->UpdateAtomStyles();
  if (crystal->siteBrowser) crystal->siteBrowser->update();
  crystal->modified = true;
}

void TCrystalDrawingArea::mousePressEvent(QMouseEvent* event) {
  if (IsRecording()) return;
  if (auto* window = dynamic_cast<TWindow*>(crystalWindow)) window->ClickSelect();
  QPoint p = RoundedPosition(event);
  // The far edges are included because positions are rounded: in an area 800 pixels wide, a press
  // at 799.6 becomes 800.
  if (p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height()) return;
  // Positions are recorded before the button test, so other buttons update them too; only the left
  // button sets mouseDown and runs a tool.
  lastMousePosition = currentMousePosition = pressPosition = p;
  previousPointerVector = TVector(p.x() - crystal->rotationCenter[0], p.y() - crystal->rotationCenter[1], 0, 0);
  if (event->button() != Qt::LeftButton) return;
  mouseDown = true;
  Qt::KeyboardModifiers modifiers = event->modifiers();
  SetModifierFlags(modifiers);
  bool shift = modifiers & Qt::ShiftModifier, option = OptionHeldForMouse(modifiers);
  int tool = GetCurrentTool();
  switch (tool) {
    case kToolPointer: PickingPress(event, p, option, shift); break;
    case kToolZoom: ZoomPress(shift, option); break;
    case kToolRectangle:
    case kToolPolygon:
    case kToolOval: AreaSelectionPress(tool, p, modifiers); break;
    case kToolRuler: crystal->MeasureDistance(p, false); update(); break;
    case kToolRotate:
      // Seeds the crystal with the press point, so that the first move turns the model from there
      // and not from where an earlier drag ended.
      crystal->lastMouseX = p.x();
      crystal->lastMouseY = p.y();
      crystal->previousRotationVector = previousPointerVector;
      break;
    case kToolInquire: crystal->Inquire(p, option); update(); break;
    case kToolUnitCell: {
      QPoint at = p;
      crystal->DefineUCell(at, option, shift);
      update();
      break;
    }
    case kToolAnimate:
      if (TCrystalAreaWindow* w = AreaWindow()) {
        // One press starts the animation and the next stops it. Shift is tested before Option, so
        // with both held the rotation is about Z.
        if (w->IsAnimating()) w->StopAnimating();
        else w->StartAnimating(shift ? kRotZAxis : option ? kRotXAxis : kRotYAxis);
      }
      break;
    case kToolAngle: crystal->MeasureAngle(p, false); update(); break;
    case kToolPlane: PlanePress(p, option); break;
    case kToolPicker: PickerPress(p, option, shift); break;
    case kToolLine: crystal->connectAtoms(p, shift); update(); break;
    case kTool3DRectangle:
    case kTool3DOval:
    case kTool3DEllipsoid:
    case kTool3DPolygon: Volume3DSelectionPress(tool, p, modifiers); break;
    default: break;
  }
}

// ---- move

void TCrystalDrawingArea::Pan(QPoint& p) {
  // Passes the old position minus the new one: a drag from x = 100 to x = 110 gives dx = -10.
  // Storing p afterwards makes each call pan by the latest step alone.
  PanCrystal(float(lastMousePosition.x() - p.x()), float(lastMousePosition.y() - p.y()));
  lastMousePosition = p;
  update();
}

void TCrystalDrawingArea::mouseMoveEvent(QMouseEvent* event) {
  if (IsRecording()) return;
  QPoint p = RoundedPosition(event);
  currentMousePosition = p;
  int tool = GetCurrentTool();
  // The crystal is asked first; when it takes the move, the tools below do not see it.
  if (crystal->mouseMoveEvent(event, tool)) {
    update();
    return;
  }
  bool imageSelected = backgroundImage && backgroundImage->IsSelected();
  switch (tool) {
    case kToolPointer:
      // A drag with the pointer moves the first of these that is selected: background image, 2D
      // selection, 3D selection. With none selected it pans the view.
      if (imageSelected) {
        backgroundImage->mouseMoveEvent(event, tool);
        lastMousePosition = p;
        update();
        return;
      } else if (currentSelection && currentSelection->IsSelected()) {
        currentSelection->mouseMoveEvent(event, 0);
        update();
      } else if (current3DSelection && current3DSelection->IsSelected()) {
        current3DSelection->mouseMoveEvent(event, 0);
        Reapply3DDisplayFlags();
        update();
      } else {
        Pan(p);
      }
      break;
    case kToolRectangle:
    case kToolOval:
      if (currentSelection) currentSelection->mouseMoveEvent(event, tool);
      update();
      break;
    case kToolRotate:
      currentPointerVector = TVector(p.x() - crystal->rotationCenter[0], p.y() - crystal->rotationCenter[1], 0, 0);
      if (OptionHeldForMouse(event->modifiers())) {
        Pan(p);
      } else {
        crystal->Rotate(event);
        lastMousePosition = p;
        if (current3DSelection) {
          // Rotation carries atoms across the fixed volume, so the set inside is worked out again
          // before the dim and draw flags are applied to it.
          crystal->ResetAtomsInSelection();
          Reapply3DDisplayFlags();
        }
        update();
      }
      break;
    case kToolHand:
      if (imageSelected) backgroundImage->mouseMoveEvent(event, kToolPointer);  // the image moves as under the pointer
      else Pan(p);
      break;
    case kTool3DRectangle:
    case kTool3DOval:
    case kTool3DEllipsoid:
      // Only a volume still being drawn follows the mouse here; finished is set on release, and
      // later moves leave its size alone.
      if (current3DSelection && !current3DSelection->finished) current3DSelection->mouseMoveEvent(event, tool);
      update();
      break;
    default: break;
  }
  lastMousePosition = currentMousePosition;
  previousPointerVector = currentPointerVector;
}

// ---- release and double click

void TCrystalDrawingArea::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends press, release, double click, release. This skips the last one, which would otherwise
  // run the release step of whatever tool the double click switched to. mouseDown is already false
  // then, since the double click handler does not set it.
  if (ignoreNextRelease) {
    ignoreNextRelease = false;
    return;
  }
  switch (GetCurrentTool()) {
    case kToolPointer:
    case kToolHand:
      if (backgroundImage && backgroundImage->IsSelected()) {
        const TRect& b = backgroundImage->bounds;
        // Records where a drag left the image, as the rounded midpoint of its bounds: edges at 10
        // and 20 give 15.
        imageCenter = QPoint(inear((b.left + b.right) * 0.5), inear((b.top + b.bottom) * 0.5));
      }
      break;
    case kToolRectangle:
    case kToolOval:
      if (currentSelection) {
        FRect r = currentSelection->SelectionRect();
        // A press without a real drag leaves a width or height of nearly zero, and such a
        // selection is discarded.
        if (std::fabs(r.right - r.left) < 0.0001 || std::fabs(r.bottom - r.top) < 0.0001) currentSelection.reset();
        else if (!currentSelection->IsDefined()) currentSelection->SetDefined(true);
      }
      update();
      SetCurrentTool(kToolPointer);
      break;
    // Releasing the button does not close an open polygon, since its corners come from presses.
    // The tool stays active until DoMouseDown reports the end or a double click closes it.
    case kToolPolygon:
      if (currentSelection && currentSelection->IsDefined()) currentSelection->SetDefined(true);
      break;
    case kTool3DRectangle:
    case kTool3DOval:
    case kTool3DEllipsoid:
      // A volume already defined was only clicked inside, so it is kept with its flags. A new one
      // is either dropped as empty or completed, starts undimmed, and has its atoms gathered.
      if (current3DSelection && !current3DSelection->IsDefined()) {
        if (current3DSelection->IsNullSelection()) {
          current3DSelection.reset();
        } else {
          current3DSelection->finished = true;
          current3DSelection->SetDefined(true);
          current3DSelection->Select(true);
          dimInside = dimOutside = false;
          crystal->ResetAtomsInSelection();
        }
      }
      update();
      SetCurrentTool(kToolPointer);
      break;
    case kTool3DPolygon:
      if (current3DSelection && current3DSelection->IsDefined()) {
        dimInside = dimOutside = false;
        crystal->ResetAtomsInSelection();
      }
      break;
    default: break;
  }
  mouseDown = false;
}

void TCrystalDrawingArea::mouseDoubleClickEvent(QMouseEvent* event) {
  if (IsRecording()) return;
  ignoreNextRelease = true;
  int tool = GetCurrentTool();
  if (crystal->mouseDoubleClickEvent(event, tool)) {
    update();
    return;
  }
  QPoint p = RoundedPosition(event);
  lastMousePosition = currentMousePosition = p;
  switch (tool) {
    case kToolZoom: {
      // QRect's corner points are inclusive, hence the -1: a width of 800 runs from 0 to 799.
      QRect r(QPoint(0, 0), QPoint(width() - 1, height() - 1));
      FitCrystal(r, true);
      if (current3DSelection) Delete3DSelectionDimming();
      // The fitted view becomes magnification 1, and pinchBase is set with it so a later pinch
      // scales from the same base.
      magnification = pinchBase = 1.0;
      update();
      break;
    }
    case kToolPolygon:
      if (currentSelection && currentSelection->IsPolygon() && !currentSelection->IsDefined())
        currentSelection->SetDefined(true);
      update();
      SetCurrentTool(kToolPointer);
      break;
    case kToolPlane: {
      SAtom atom;
      QPoint q = p;
      if (!FindAtom(q, &atom)) break;
      // A plane needs at least three corners before a double click can finish it.
      if (planeUnderConstruction && planeUnderConstruction->vertices.count > 2) {
        FPoint3D position(atom.atom.x, atom.atom.y, atom.atom.z);
        const FPoint3D* first = planeUnderConstruction->vertices.GetItem(0);
        const FPoint3D* last = planeUnderConstruction->vertices.GetItem(planeUnderConstruction->vertices.count - 1);
        // The press before the double click may already have added this atom. Adding it again, or
        // repeating the first corner, would put a duplicate point in the outline.
        if (!(first && *first == position) && !(last && *last == position)) {
          planeUnderConstruction->AddCorner(position);
          (atom.sourceAtom ? atom.sourceAtom : &atom)->SetDrawingState(kDrawSelected);
        }
        FinishPlane();
      }
      update();
      break;
    }
    case kTool3DPolygon:
      if (current3DSelection && current3DSelection->IsPolygon() && !current3DSelection->IsDefined()) {
        // The release after a double click is skipped, so the selecting, flag clearing and atom
        // gathering have to happen here.
        current3DSelection->SetDefined(true);
        current3DSelection->Select(true);
        dimInside = dimOutside = false;
        crystal->ResetAtomsInSelection();
        SetCurrentTool(kToolPointer);
      }
      update();
      break;
    default: break;
  }
}

void TCrystalDrawingArea::Delete3DSelectionDimming() {
  if (T3DSelection* s = CrystalSelection()) {
    if (dimInside) crystal->dimAtomsInside(s, false);
    if (dimOutside) crystal->dimAtomsOutside(s, false);
  }
  // The flags are cleared even when there is no selection left to undim, so a later volume does
  // not inherit them.
  dimInside = dimOutside = false;
}

// ---- keys

bool TCrystalDrawingArea::DeleteSelectedThings() {
  if (IsAnyObjectSelected()) {
    DeleteSelectedObjects();
    currentObject = nullptr;
  } else if (currentSelection && currentSelection->IsSelected()) {
    currentSelection.reset();
  } else if (current3DSelection && current3DSelection->IsSelected()) {
    current3DSelection.reset();
    // Visibility is reset for the crystal, and the flags return to their defaults with it;
    // otherwise Reapply3DDisplayFlags would dim or hide atoms for the next volume.
    crystal->resetVisibility();
    dimInside = dimOutside = false;
    drawInside = drawOutside = true;
  } else if (backgroundImage && backgroundImage->IsSelected()) {
    removeBackgroundImage();
    imageScaled = false;
  } else {
    return false;
  }
  return true;
}

void TCrystalDrawingArea::keyPressEvent(QKeyEvent* event) {
  if (IsRecording()) return;
  Qt::KeyboardModifiers modifiers = event->modifiers();
  SetModifierFlags(modifiers);
  if ((modifiers & Qt::AltModifier) && GetCurrentTool() == kToolZoom)
    setCursor(ZoomCursor(":/Images/zoomDownCursor.png"));
  if (crystal->keyPressEvent(event)) {
    update();
    return;
  }
  bool shift = modifiers & Qt::ShiftModifier, option = modifiers & Qt::AltModifier;
  TCrystalAreaWindow* w = AreaWindow();
  int key = event->key();
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_X:
      // Shift with Backspace or Delete resets the lighting and deletes nothing; X is excluded and
      // deletes with or without Shift.
      if (key != Qt::Key_X && shift) {
        if (w) {
          if (option) w->ResetLightSource();
          else w->ResetAmbientAndSpecularLight();
        }
        update();
        return;
      }
      if (DeleteSelectedThings()) update();
      return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
      // Steps are one unit in screen directions, where y grows downwards: Left gives (-1, 0) and
      // Up gives (0, -1).
      short dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
      short dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
      // The arrows act on the first that applies: the light source with Shift and Option, then
      // selected objects, then a selected background image, and otherwise the model, which
      // rotates.
      if (shift && option) {
        if (w) {
          if (key == Qt::Key_Left) w->MoveLightSourceLeft();
          else if (key == Qt::Key_Up) w->MoveLightSourceUp();
          else if (key == Qt::Key_Right) w->MoveLightSourceRight();
          else w->MoveLightSourceDown();
        }
      } else if (IsAnyObjectSelected()) {
        ShiftSelectedObjects(dx, dy);
      } else if (backgroundImage && backgroundImage->IsSelected()) {
        backgroundImage->Shift(dx, dy);
        // Moves the stored centre along with the image so the two stay in step.
        imageCenter += QPoint(dx, dy);
      } else {
        crystal->Rotate(dx, dy, shiftDown);
      }
      update();
      return;
    }
    // Set from the key code too, so the flag does not depend on the event's modifiers already
    // including the key being pressed.
    case Qt::Key_Shift: shiftDown = true; return;
    case Qt::Key_Meta: controlDown = true; return;
    case Qt::Key_Alt: optionDown = true; return;
    default: return;
  }
}

void TCrystalDrawingArea::keyReleaseEvent(QKeyEvent* event) {
  Qt::KeyboardModifiers modifiers = event->modifiers();
  // optionDown still holds the state before this event, so the test must come before
  // SetModifierFlags; after it the release could no longer be detected.
  if (optionDown && !(modifiers & Qt::AltModifier) && GetCurrentTool() == kToolZoom)
    setCursor(ZoomCursor(":/Images/zoomUpCursor.png"));
  SetModifierFlags(modifiers);
  if (event->key() == Qt::Key_Shift) shiftDown = false;
  if (event->key() == Qt::Key_Meta) controlDown = false;
  if (event->key() == Qt::Key_Alt) optionDown = false;
}
