// Mouse, keys, wheel and resize of the crystal window. In the OpenGL renderer
// the view handles no input itself, so everything arrives here; in the QPainter
// renderer only what the drawing area hands on.
#include <GL/gl.h>

#include <QBitmap>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cstdio>

#include "app/TDisplayObjectList.h"
#include "app/TToolWindow.h"
#include "app/WindowsMenu.h"
#include "core/Numerics.h"
#include "core/TCrystalSurfacePlane.h"
#include "core/TObjectList.h"
#include "core/UserMessages.h"
#include "crystalwindow/TCrystalWindow.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "drawing/PlaneTool.h"
#include "drawing/TCrystalDrawingArea.h"

namespace {

// Turns mouse, wheel, key and resize events into actions on the window's crystal. Press,
// double-click, move and key-press handlers do nothing while recording, offer the event to the
// crystal first, and run the window's own tool or key handling only if the crystal declines it. A
// press stores lastMousePoint, and each handled drag measures its step from that point and moves
// it on. The modifier flags kept by the key handlers are read later by the animate tool, the arrow
// keys and the background command. The commands at the end flip display flags in the drawing area
// and have the crystal apply them to its 3D selection.
QPoint Nearest(const QPointF& p) { return QPoint(inear(p.x()), inear(p.y())); }

// Qt has no Option key code of its own: the Mac's Option is Alt here.
constexpr int kKeyOption = Qt::Key_Alt;

// The format must hold exactly one %s. Text that would overrun the buffer is cut to 255 characters
// and stays terminated.
void ReportGroup(const char* format, const char* text) {
  char line[256];
  std::snprintf(line, sizeof line, format, text);
  Report(line);
}

// The format must hold exactly one int conversion, since the index is the only argument passed.
void ReportIndex(const char* format, int index) {
  char line[256];
  std::snprintf(line, sizeof line, format, index);
  Report(line);
}

// Squared distance in single precision: plane corners match exactly or not at all.
float SquaredDistance(const FPoint3D& a, const FPoint3D& b) {
  const float dx = float(a.x - b.x), dy = float(a.y - b.y), dz = float(a.z - b.z);
  return dx * dx + dy * dy + dz * dz;
}

// Changes the rings in place. PickDnaGroup passes the rings of a group copy, so the change reaches
// the crystal only when ToggleFirst writes that copy back.
void SelectRings(QList<TRingGroup>& rings, bool on) {
  for (TRingGroup& ring : rings) ring.Select(on);
}

bool AnyRingContains(QList<TRingGroup>& rings, QPoint& p) {
  for (TRingGroup& ring : rings)
    if (ring.InObject(p)) return true;
  return false;
}

// The first group of the list under p has its selection flipped by `toggle`
// and is written back (the lists hold the groups by value).
template <class Group, class Hit, class Toggle>
bool ToggleFirst(QList<Group>& list, QPoint& p, Hit hit, Toggle toggle) {
  // Where groups overlap, the lowest index wins, and later groups of the list are not tested.
  for (int i = 0; i < list.size(); ++i) {
    Group g = list[i];
    if (!hit(g, p)) continue;
    // The new state is worked out before the callback runs, so a selected group gets on = false.
    // The callback must change the copy g and not list[i], which is overwritten by the next
    // statement.
    toggle(g, !g.IsSelected(), i);
    list[i] = g;
    return true;
  }
  return false;
}

}  // namespace

// ---- mouse

void TCrystalWindow::mousePressEvent(QMouseEvent* event) {
  QMainWindow::mousePressEvent(event);
  if (recording) return;
  // A click on a window behind makes it the front window and then still acts as a tool click. The
  // menus and commands test for the front window, so this comes before any tool runs.
  if (gFrontWindow != this) {
    gFrontWindow = this;
    activateWindow();
    SetWindowsMenu(this);
  }
  QPoint p = Nearest(event->position());
  // Points outside the window leave lastMousePoint and the button state as they were.
  if (p.x() < 0 || p.x() > width() || p.y() < 0 || p.y() > height()) return;
  // Stored before the button test, so a press of any button sets the point from which the next
  // drag step is measured.
  lastMousePoint = p;
  if (event->button() != Qt::LeftButton) return;
  leftButtonDown = true;
  const int tool = GetCurrentTool();
  // When the crystal takes the press, the window's tool is skipped, but lastMousePoint and
  // leftButtonDown are already set.
  if (crystal && crystal->mousePressEvent(event, tool)) {
    update();
    return;
  }
  if (!crystal) return;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool option = event->modifiers() & Qt::AltModifier;
  switch (tool) {
    case kToolPointer: PointerPress(event, p); return;
    case kToolZoom: {
      // The window keeps the total magnification while the renderer is given only the relative
      // change: going from 2.0 to 3.0 passes on a ratio of 1.5.
      const double old = magnification;
      magnification *= ZoomToolFactor(option, shift);
      const float ratio = static_cast<float>(magnification / old);
      if (renderer == kOpenGLRenderer && openGLWidget) openGLWidget->changeMagnification(ratio);
      else crystal->ChangeMagnification(ratio);
      break;
    }
    case kToolRuler: crystal->MeasureDistance(p, false); break;
    case kToolInquire: crystal->Inquire(p, false); break;
    // One click starts the rotation and the next stops it. The axis comes from the window's key
    // flags, not from the event: Option gives X and wins over Shift, Shift gives Z, and neither
    // gives Y.
    case kToolAnimate:
      if (animating) stopAnimating();
      else startAnimating(optionDown ? kRotXAxis : shiftDown ? kRotZAxis : kRotYAxis);
      return;
    case kToolAngle: crystal->MeasureAngle(p, false); break;
    case kToolPlane: PlanePress(p, option); break;
    case kToolLine: crystal->connectAtoms(p, shift); break;
    // Other tools leave without a repaint, as nothing was changed for them here.
    default: return;
  }
  update();
}

// Looks for a target in a fixed order: display list, annotations, atoms, then DNA groups and
// rings. The first hit ends the search, so an annotation lying over an atom is the one picked. The
// caller has already made sure there is a crystal.
void TCrystalWindow::PointerPress(QMouseEvent* event, QPoint& p) {
  DeselectAllObjects();
  if (displayList)
    if (TObject* hit = displayList->GetListObject(p)) {
      hit->Select(true);
      selectedObject = hit;
      update();
      return;
    }
  if (crystal->objectList) {
    crystal->objectList->DeselectAllObjects();
    if (TObject* hit = crystal->objectList->GetListObject(p)) {
      hit->Select(true);
      update();
      return;
    }
  }
  SAtom atom;
  // findAtom gets a copy of the point, so PickDnaGroup below works with the clicked position
  // whatever happens to q.
  QPoint q = p;
  if (crystal->findAtom(q, &atom)) {
    // The coordinates in parentheses come from the crystal's view atom when the index finds one,
    // and otherwise from the atom in the hit record. The first three numbers are the hit's view
    // coordinates.
    const TAtom* record = crystal->ViewAtom(atom.viewIndex);
    const TAtom& r = record ? *record : atom.atom;
    char line[256];
    std::snprintf(line, sizeof line, "Atom: %s%s\t x = %.2f, y = %.2f, z = %.2f (xc = %.2f, yc =%.2f, zc = %.2f)\n",
                  atom.atom.symbol ? atom.atom.symbol : "", atom.atom.name, atom.viewX, atom.viewY, atom.viewZ, r.x,
                  r.y, r.z);
    Report(line);
    return;
  }
  // The view atoms are rebuilt only if a group was toggled. The repaint below runs either way,
  // because the deselection above may have changed the picture.
  if (PickDnaGroup(p, event->modifiers() & Qt::ShiftModifier)) crystal->UpdateViewAtoms();
  update();
}

// Returns true if something was toggled. The chain of || stops at the first kind of group with a
// hit: base pairs, bases, furanoses, backbones, then rings. A ring inside a base pair therefore
// toggles the pair, and the separate ring list is not reached.
bool TCrystalWindow::PickDnaGroup(QPoint& p, bool shift) {
  TCrystalObject& c = *crystal;
  auto hits = [](auto& g, QPoint& q) { return g.InObject(q); };
  // A backbone under p: selection, its rings and (from a sugar click) its atoms' marks.
  auto toggleBackbone = [&](TDnaBackboneGroup& b, bool on, int i, bool markAtoms) {
    b.Select(on);
    if (on) ReportIndex("DNA Backbone #%d\n", i);
    SelectRings(b.rings, on);
    if (markAtoms)
      for (int index : b.atoms)
        if (TAtom* a = c.ViewAtom(index)) a->drawingState = on ? kDrawMarked : kDrawNormal;
  };
  // A backbone is hit through any one of its rings.
  auto backboneHit = [](TDnaBackboneGroup& b, QPoint& q) { return AnyRingContains(b.rings, q); };
  return ToggleFirst(c.basePairGroups, p, hits,
                     [](TDnaBasePairGroup& g, bool on, int) {
                       g.Select(on);
                       if (on) ReportGroup("DNA BasePair '%s' \n", g.name.toLatin1().constData());
                       SelectRings(g.rings, on);
                     }) ||
         ToggleFirst(c.baseGroups, p, hits,
                     [](TDnaBaseGroup& g, bool on, int) {
                       g.Select(on);
                       if (on) ReportGroup("DNA BaseGroup '%s' \n", g.name.toLatin1().constData());
                       SelectRings(g.rings, on);
                     }) ||
         ToggleFirst(c.furanoseGroups, p, [](TDnaFuranoseGroup& g, QPoint& q) { return g.ring.InObject(q); },
                     [&](TDnaFuranoseGroup& g, bool on, int) {
                       g.Select(on);
                       g.ring.Select(on);
                       if (on) Report("DNA Furanose Group\n");
                       // With Shift, the backbone under the same point takes the furanose's new
                       // state instead of flipping its own. If the furanose turns on while the
                       // backbone is already on, both end up on. Only this path also marks the
                       // backbone's atoms.
                       if (shift)
                         ToggleFirst(c.backboneGroups, p, backboneHit,
                                     [&](TDnaBackboneGroup& b, bool, int i) { toggleBackbone(b, on, i, true); });
                     }) ||
         ToggleFirst(c.backboneGroups, p, backboneHit,
                     [&](TDnaBackboneGroup& b, bool on, int i) { toggleBackbone(b, on, i, false); }) ||
         ToggleFirst(c.ringGroups, p, hits, [](TRingGroup& g, bool on, int i) {
           g.Select(on);
           if (on) ReportIndex("Ring #%d \n", i);
         });
}

void TCrystalWindow::PlanePress(QPoint& p, bool option) {
  SAtom atom;
  QPoint q = p;
  // A press that misses every atom leaves the plane under construction as it is.
  if (!crystal->findAtom(q, &atom)) return;
  // A true result from the plane tool means that this press completes the plane.
  if (PressPlaneTool(crystal, planeUnderConstruction, atom, option)) FinishPlane();
}

void TCrystalWindow::FinishPlane() { FinishPlaneTool(crystal, planeUnderConstruction); }

void TCrystalWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (recording) return;
  doubleClicked = true;
  if (crystal && crystal->mouseDoubleClickEvent(event, GetCurrentTool())) {
    update();
    return;
  }
  QPoint p = Nearest(event->position());
  lastMousePoint = p;
  if (!crystal || GetCurrentTool() != kToolPlane) return;
  SAtom atom;
  QPoint q = p;
  if (!crystal->findAtom(q, &atom)) return;
  const FPoint3D position(atom.atom.x, atom.atom.y, atom.atom.z);
  // A double-click closes the plane only once it has three corners; with fewer it just repaints.
  if (TCrystalSurfacePlane* plane = planeUnderConstruction; plane && plane->vertices.count >= 3) {
    const FPoint3D* first = plane->vertices.GetItem(0);
    const FPoint3D* last = plane->vertices.GetItem(plane->vertices.count - 1);
    // Qt delivers an ordinary press before the double-click, so the atom may already be the last
    // corner. It is added only if it differs from both the last and the first one. With corners A,
    // B, C and a double-click on C, the distance to the last is 0 and the plane closes with three
    // corners.
    if (SquaredDistance(*first, position) > 0 && SquaredDistance(*last, position) > 0) {
      plane->AddCorner(position);
      (atom.sourceAtom ? atom.sourceAtom : &atom)->SetDrawingState(kDrawSelected);
    }
    // Runs whether or not a corner was added above.
    FinishPlane();
  }
  update();
}

void TCrystalWindow::mouseMoveEvent(QMouseEvent* event) {
  QMainWindow::mouseMoveEvent(event);
  if (recording) return;
  const QPoint p = Nearest(event->position());
  // Follows every move that reaches this line, including those the crystal takes. lastMousePoint
  // moves only after a pan or rotation done here.
  currentMousePoint = p;
  const int tool = GetCurrentTool();
  if (crystal && crystal->mouseMoveEvent(event, tool)) {
    update();
    return;
  }
  if (!crystal) return;
  const bool option = event->modifiers() & Qt::AltModifier;
  // Option turns the rotate tool into a pan for as long as it is held.
  const bool pan = tool == kToolPointer || tool == kToolHand || (tool == kToolRotate && option);
  if (pan) {
    // The two tools use opposite signs. Dragging from x = 100 to x = 110 gives PanView -10, while
    // Rotate gets +10.
    crystal->PanView(static_cast<float>(lastMousePoint.x() - p.x()), static_cast<float>(lastMousePoint.y() - p.y()));
  } else if (tool == kToolRotate) {
    crystal->Rotate(static_cast<short>(p.x() - lastMousePoint.x()), static_cast<short>(p.y() - lastMousePoint.y()),
                    event->modifiers() & Qt::ShiftModifier);
  } else {
    return;
  }
  // Moving the reference on makes each event carry only its own step. Otherwise the whole drag
  // would be applied again with every move.
  lastMousePoint = p;
  update();
}

void TCrystalWindow::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (!crystal || recording) return;
  const int d = event->angleDelta().y();
  // Very small wheel steps are dropped: 5 does nothing, while 6 and -6 zoom. An ordinary wheel
  // notch is 120.
  if (std::abs(d) < 6) return;
  const double f = WheelZoomFactor(d);
  if (renderer == kOpenGLRenderer && openGLWidget) {
    // glScaled acts on the current context, so the widget's context must be made current first.
    // The widget's magnification is then multiplied by the same factor to stay in step with the
    // matrix.
    openGLWidget->makeCurrent();
    glScaled(f, f, f);
    openGLWidget->magnification *= f;
  } else {
    TObject* target = crystal;
    // With Option held in a lattice view, the wheel zooms the reciprocal lattice alone. Without a
    // lattice the crystal stays the target.
    if (OptionKeyDown() && crystal->latticeView != 0)
      if (TObject* lattice = ReciprocalLatticeOf(crystal)) target = lattice;
    target->ChangeMagnification(f);
  }
  update();
}

// ---- keys

bool TCrystalWindow::ShiftKeyDown() {
  // With the QPainter renderer the drawing area's flags count, and otherwise the window's own. The
  // test covers both the renderer and the area, so a missing area falls back to the window.
  return renderer == kQPainterRenderer && crystalArea ? crystalArea->shiftDown : shiftDown;
}
bool TCrystalWindow::OptionKeyDown() {
  return renderer == kQPainterRenderer && crystalArea ? crystalArea->optionDown : optionDown;
}
bool TCrystalWindow::ControlKeyDown() {
  return renderer == kQPainterRenderer && crystalArea ? crystalArea->controlDown : controlDown;
}

void TCrystalWindow::SetZoomCursor(bool down) {
  const QPixmap picture(down ? QStringLiteral(":/Images/zoomDownCursor.png") : QStringLiteral(":/Images/zoomUpCursor.png"));
  const QBitmap mask(QStringLiteral(":/Images/zoomCursorMask.png"));
  if (picture.isNull()) return;
  // A hot spot of -1, -1 makes Qt use the centre of the picture.
  setCursor(QCursor(QBitmap::fromPixmap(picture), mask, -1, -1));
}

namespace {
void SetModifierFlags(TWindow& w, Qt::KeyboardModifiers m) {
  w.shiftDown = m & Qt::ShiftModifier;
  w.optionDown = m & Qt::AltModifier;
  // On the Mac, Qt reports the Control key as MetaModifier and Command as ControlModifier.
  w.controlDown = m & Qt::MetaModifier;
}
}  // namespace

void TCrystalWindow::keyPressEvent(QKeyEvent* event) {
  if (recording) return;
  // Set before the crystal sees the key, so its handler and the arrow keys below find current
  // flags.
  SetModifierFlags(*this, event->modifiers());
  if ((event->modifiers() & Qt::AltModifier) && GetCurrentTool() == kToolZoom) SetZoomCursor(true);
  if (crystal && crystal->keyPressEvent(event)) {
    update();
    return;
  }
  const bool shift = event->modifiers() & Qt::ShiftModifier, option = event->modifiers() & Qt::AltModifier;
  TCrystalDrawingArea* area = crystalArea;
  // The 2D and then the 3D selection of the area, when selected, goes first.
  auto deleteSelection = [&]() {
    if (!area) return false;
    if (area->currentSelection && area->currentSelection->IsSelected()) {
      area->currentSelection.reset();
      return true;
    }
    if (area->current3DSelection && area->current3DSelection->IsSelected()) {
      area->current3DSelection.reset();
      if (crystal) crystal->resetVisibility();
      return true;
    }
    return false;
  };
  switch (event->key()) {
    case Qt::Key_X:
      // Selected objects go first, and a selection is deleted only when there are none. If neither
      // exists, nothing is repainted.
      if (area && area->IsAnyObjectSelected()) {
        area->DeleteSelectedObjects();
        // The pointer may refer to one of the objects just deleted, so it must not be kept.
        selectedObject = nullptr;
      } else if (!deleteSelection()) {
        return;
      }
      update();
      return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      // Here the selection goes first, and this does not end the key's work: plain Delete may
      // remove selected objects as well. Shift resets the ambient and specular light, and Shift
      // with Option resets the light source.
      if (deleteSelection()) update();
      if (shift && !option) {
        ResetAmbientAndSpecularLight();
        update();
      } else if (shift && option) {
        ResetLightSource();
        update();
      } else if (!shift && area && area->IsAnyObjectSelected()) {
        area->DeleteSelectedObjects();
        selectedObject = nullptr;
        update();
      }
      return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
      const int key = event->key();
      // Each key press is one step, with y growing downwards as on the screen: Up gives dx = 0, dy
      // = -1.
      const short dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
      const short dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
      // Shift with Option moves the light. Without them the arrows shift the selected objects, and
      // rotate the crystal only if nothing is selected.
      if (shift && option) {
        if (key == Qt::Key_Left) MoveLightSourceLeft();
        else if (key == Qt::Key_Up) MoveLightSourceUp();
        else if (key == Qt::Key_Right) MoveLightSourceRight();
        else MoveLightSourceDown();
      } else if (IsAnyObjectSelected()) {
        ShiftSelectedObjects(dx, dy);
      } else if (crystal) {
        crystal->Rotate(dx, dy, shiftDown);
      }
      update();
      return;
    }
    // Set outright, so that the flag holds even where the event's modifiers do not yet count the
    // key being pressed.
    case Qt::Key_Shift: shiftDown = true; return;
    case Qt::Key_Control: controlDown = true; return;
    case kKeyOption: optionDown = true; return;
    default: QMainWindow::keyPressEvent(event); return;
  }
}

void TCrystalWindow::keyReleaseEvent(QKeyEvent* event) {
  // This must come before the flags are refreshed: it compares the old optionDown with the new
  // modifiers to notice that Option was let go.
  if (optionDown && !(event->modifiers() & Qt::AltModifier) && GetCurrentTool() == kToolZoom) SetZoomCursor(false);
  SetModifierFlags(*this, event->modifiers());
  switch (event->key()) {
    case Qt::Key_Shift: shiftDown = false; break;
    case Qt::Key_Control: controlDown = false; break;
    case kKeyOption: optionDown = false; break;
    default: break;
  }
  QMainWindow::keyReleaseEvent(event);
}

// ---- resize

void TCrystalWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!crystal) return;
  QWidget* view = renderer == kOpenGLRenderer ? static_cast<QWidget*>(openGLWidget) : crystalArea;
  if (!view) return;
  int w = view->width(), h = view->height();
  // Rounds odd sizes down to even ones, so 801 by 600 becomes 800 by 600. A size of zero is left
  // alone.
  if (w > 0 && (w & 1)) --w;
  if (h > 0 && (h & 1)) --h;
  view->setGeometry(view->x(), view->y(), w, h);
  QRect r(0, 0, w, h);
  // The crystal gets the rounded size with its origin at 0, 0, in the view's own coordinates and
  // not the window's.
  crystal->UpdateDisplayRect(r);
  crystal->SetRect(0, 0, static_cast<short>(w), static_cast<short>(h));
}

// ---- background scaling and the selection display commands

void TCrystalWindow::doCommandScaleBackgroundImage() {
  if (!IsFront() || !crystalArea) return;
  // With Option held the image stays scaled, so repeating the command fits it again. Without
  // Option the command switches scaling on and off.
  if (optionDown) crystalArea->imageScaled = true;
  else crystalArea->imageScaled = !crystalArea->imageScaled;
  if (!crystalArea->imageScaled) return;
  crystalArea->scaleImageToModel();
  update();
}

namespace {
// The area's 3D selection as the crystal takes it, or null.
T3DSelection* Selection3D(TCrystalDrawingArea* area) {
  // Null stands for both no area and no 3D selection, so callers need one test.
  return area && area->current3DSelection ? area->current3DSelection->CrystalSelection() : nullptr;
}
}  // namespace

namespace {
using SelectionDisplay = void (TCrystal::*)(T3DSelection*, bool);
// Flips one of the area's selection display flags (clearing `dimmed` when the
// flag turns on, when given) and has the crystal apply it.
bool ToggleSelectionDisplay(TCrystalWindow& w, bool TCrystalDrawingArea::*flag, bool TCrystalDrawingArea::*dimmed,
                            SelectionDisplay apply) {
  // A selection that is not null proves there is an area, which is why crystalArea can be
  // dereferenced below without a test of its own.
  T3DSelection* s = Selection3D(w.crystalArea);
  if (!w.IsFront() || !s || !w.crystal) return false;
  TCrystalDrawingArea& area = *w.crystalArea;
  area.*flag = !(area.*flag);
  // Drawing atoms normally cancels dimming them: switching drawInside on clears dimInside.
  // Switching it off leaves the dim flag alone.
  if (dimmed && area.*flag) area.*dimmed = false;
  (w.crystal->*apply)(s, area.*flag);
  return true;
}
}  // namespace

void TCrystalWindow::doCommandDimAtomsInSelection() {
  // No flag is passed to be cleared, so dimming does not change the matching draw flag.
  if (ToggleSelectionDisplay(*this, &TCrystalDrawingArea::dimInside, nullptr, &TCrystal::dimAtomsInside)) update();
}

void TCrystalWindow::doCommandDimAtomsNotInSelection() {
  if (ToggleSelectionDisplay(*this, &TCrystalDrawingArea::dimOutside, nullptr, &TCrystal::dimAtomsOutside)) update();
}

void TCrystalWindow::doCommandDrawAtomsInSelection() {
  if (ToggleSelectionDisplay(*this, &TCrystalDrawingArea::drawInside, &TCrystalDrawingArea::dimInside,
                             &TCrystal::drawAtomsInside))
    update();
}

void TCrystalWindow::doCommandDrawAtomsNotInSelection() {
  if (ToggleSelectionDisplay(*this, &TCrystalDrawingArea::drawOutside, &TCrystalDrawingArea::dimOutside,
                             &TCrystal::drawAtomsOutside))
    update();
}

void TCrystalWindow::doCommandCreateTagGroup() {
  T3DSelection* s = Selection3D(crystalArea);
  if (!IsFront() || !s || !crystal) return;
  crystal->createTagGroupFromSelectedAtoms(s);
  update();
}
