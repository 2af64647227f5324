/*
 * Turns mouse, key, pinch and menu input on a cross-section into changes of its model, and passes
 * the tools it does not handle itself to TSectionDrawingAreaBase. The press, move and release
 * overrides switch on the tool number and either finish the case here or call the base version.
 * Drags work from the step between lastMousePosition and currentMousePosition, so a move must
 * store the new position once the step has been used. Zooming the model changes its scale and the
 * area's magnification by the same factor, and a background image tied to the model is then
 * resized.
 */
#include "drawing/TCrossSectionDrawingArea.h"

#include <QApplication>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <cmath>

#include "app/TToolWindow.h"
#include "image/TImage.h"
#include "crystal/TUnitCell.h"
#include "interface/TInterface.h"

TCrossSectionDrawingArea::TCrossSectionDrawingArea(TCrossSection* section, QWidget* w)
    : TSectionDrawingAreaBase(section, w) {
  setAttribute(Qt::WA_MouseTracking, false);
}

// The cast is unchecked. It holds because the constructor accepts only a TCrossSection, so model
// must not be pointed at another kind of section.
TCrossSection* TCrossSectionDrawingArea::CrossSection() const { return static_cast<TCrossSection*>(model); }

// Without a model the pixel position comes back unchanged. In a 400 by 300 widget at scale 20 with
// viewOrigin at 0, 0, pixel (240, 150) is 40 pixels right of the centre and gives (2, 0).
QPointF TCrossSectionDrawingArea::convertPointToAngstrom(QPoint& p) {
  if (!model) return QPointF(p);
  const int cx = width() / 2, cy = height() / 2;
  const float inverse = 1.0f / model->scale;
  return QPointF(model->viewOrigin.x + float(p.x() - cx) * inverse, model->viewOrigin.y + float(p.y() - cy) * inverse);
}

void TCrossSectionDrawingArea::pinchTriggered(QPinchGesture* gesture) {
  // A pinch also reports rotation and centre changes; without this test such an update would zoom
  // by the scale factor again.
  if (!(gesture->changeFlags() & QPinchGesture::ScaleFactorChanged)) return;
  const double f = gesture->scaleFactor();
  if (!model || f == 1.0) return;
  // A lattice zoom leaves magnification and the background image alone, since the model's own
  // scale does not change.
  if (model->latticeView == 1 || optionDown) {
    ZoomLattices(f);
  } else {
    model->ChangeMagnification(f);
    magnification *= f;
    if (backgroundImage && imageScaledToModel) scaleImageToModel();
  }
  update();
}

// The cross-section sets its own pens.
void TCrossSectionDrawingArea::PaintModel(QPainter& painter) { model->Draw(painter); }

bool TCrossSectionDrawingArea::PressTool(int tool, QMouseEvent* event, QPoint p) {
  switch (tool) {
    case 1: {
      double factor = shiftDown ? 2.0 : 1.1;
      const double old = magnification;
      // Shift picks the larger step and Option reverses the direction. From magnification 2 a
      // plain press gives 2.2, Shift 4, Option about 1.82 and both together 1.
      magnification = optionDown ? (shiftDown ? magnification * 0.5 : magnification / 1.1) : magnification * factor;
      // ChangeMagnification takes a relative factor, so it gets the ratio of new to old and not
      // the new magnification.
      model->ChangeMagnification(magnification / old);
      if (backgroundImage && imageScaledToModel) scaleImageToModel();
      return true;
    }
    // Listed so that a press with these tools does nothing here and does not reach the base class.
    case 7:
    case 8:
    case 16:
      return false;
    case 11: {
      QPoint at = p;
      model->DefineUCell(at, optionDown, shiftDown);
      // The section menu is refreshed only once the cell is complete, and not at all when Link()
      // gives null.
      if (model->definedUnitCell && model->definedUnitCell->complete)
        if (TSectionWindowLink* link = Link()) link->RefreshSectionMenu();
      return true;
    }
    // The press is handled by the base as tool 28, while ReleaseTool still finishes the solid
    // under 27.
    case 27:
      return TSectionDrawingAreaBase::PressTool(28, event, p);
    default:
      return TSectionDrawingAreaBase::PressTool(tool, event, p);
  }
}

// A press outside a selected shape only deselects it and stops, so the same click does not also
// act on what lies beneath. The 3D selection is considered only when there is no currentSelection
// at all, not merely an unselected one.
void TCrossSectionDrawingArea::PointerPress(QMouseEvent* event, QPoint p) {
  QPoint at = p;
  if (currentSelection && currentSelection->IsSelected() && !currentSelection->InObject(at)) {
    currentSelection->Select(false);
    return;
  }
  if (!currentSelection && current3DSelection && current3DSelection->IsSelected() &&
      !current3DSelection->InObject(at)) {
    current3DSelection->Select(false);
    return;
  }
  TSectionDrawingAreaBase::PointerPress(event, p);
}

bool TCrossSectionDrawingArea::MoveTool(int tool, QMouseEvent* event, float dx, float dy, double theta) {
  switch (tool) {
    case 0:
      // The drag goes to the first taker: the current object, then a complete and selected unit
      // cell that accepts the move, then a selected background image. With none of these the base
      // handles it.
      if (currentObject) {
        currentObject->mouseMoveEvent(event, 0);
        lastMousePosition = currentMousePosition;
        update();
        return false;
      }
      if (TObject* cell = model->definedUnitCell; cell && cell->complete && cell->IsSelected() &&
                                                   cell->mouseMoveEvent(event, 0)) {
        lastMousePosition = currentMousePosition;
        update();
        return false;
      }
      if (backgroundImage && backgroundImage->IsSelected()) {
        backgroundImage->mouseMoveEvent(event, 0);
        update();
        lastMousePosition = currentMousePosition;
        return false;
      }
      break;
    case 5:
      update();
      lastMousePosition = currentMousePosition;
      return false;
    case 6:
      // A paste buffer takes precedence over the selected atoms.
      if (model->pasteBuffer) {
        model->MovePasteBuffer(dx, dy);
      } else {
        FPoint3D d = DragInModel();
        model->MoveSelectedAtoms(float(d.x), float(d.y), float(d.z));
      }
      update();
      lastMousePosition = currentMousePosition;
      return false;
    default:
      break;
  }
  TSectionDrawingAreaBase::MoveTool(tool, event, dx, dy, theta);
  // The position is advanced after the base call because RotateDrag needs the old one to work out
  // its step.
  lastMousePosition = currentMousePosition;
  return false;  // the cross-section keeps no pointer vectors
}

// The passed deltas are unused; the step comes from DragInModel and can have a z part.
void TCrossSectionDrawingArea::OptionDragAtoms(float, float) {
  FPoint3D d = DragInModel();
  if (model->pasteBuffer) model->MovePasteBuffer(float(d.x), float(d.y), float(d.z));
  else model->MoveSelectedAtoms(float(d.x), float(d.y), float(d.z));
}

// The hand with Option moves pasted atoms; without them it pans.
void TCrossSectionDrawingArea::HandOptionDrag(float dx, float dy) {
  if (!model->pasteBuffer) {
    PanDrag(dx, dy);
    return;
  }
  FPoint3D d = DragInModel();
  if (shiftDown) ConstrainToLargest(d);
  model->MovePasteBuffer(float(d.x), float(d.y), float(d.z));
}

void TCrossSectionDrawingArea::RotateDrag(float, float, double) {
  const QPoint last = lastMousePosition, now = currentMousePosition;
  if (optionDown) {
    model->Rotate(short(now.x() - last.x()), short(now.y() - last.y()), shiftDown);
  } else if (shiftDown) {
    const double cx = model->rotationCentreX, cy = model->rotationCentreY;
    // The turn about z is the angle swept around the rotation centre. With the centre at (100,
    // 100), moving from (150, 100) to (100, 150) sweeps +90 degrees, as widget y runs down, and is
    // passed on as -90. Crossing the left side shifts the difference by 360 degrees, which is the
    // same rotation.
    const float a0 = float(std::atan2(last.y() - cy, last.x() - cx));
    const float a1 = float(std::atan2(now.y() - cy, now.x() - cx));
    model->Rotate(-double(a1 - a0) * gRadToDegree, kRotZAxis);
    model->Rotate(short(0), short(0), true);
  } else {
    model->Rotate(short(now.x() - last.x()), short(now.y() - last.y()), false);
  }
  model->SetScreenPositions();
}

void TCrossSectionDrawingArea::ReleaseTool(int tool, QMouseEvent* event) {
  switch (tool) {
    case 3:
      if (currentSelection && currentSelection->IsDefined()) currentSelection->SetDefined(true);
      update();
      SetCurrentTool(0);
      return;
    case 26:
      // A solid still being defined is discarded if it is null, otherwise finished and selected;
      // one already defined is left as it is.
      if (TArea3DSelection* s = current3DSelection.get(); s && !s->IsDefined()) {
        if (s->IsNullSelection()) {
          current3DSelection.reset();
        } else {
          s->finished = true;
          s->SetDefined(true);
          s->Select(true);
          ClearDimFlags();
          for (const char* name : {"actionCopy_Atoms", "actionCut_Atoms"})
            if (auto* action = qApp ? qApp->findChild<QAction*>(name) : nullptr) action->setEnabled(true);
        }
      }
      update();
      SetCurrentTool(0);
      return;
    case 27:
      FinishOvalSolid(27, false);
      update();
      SetCurrentTool(0);
      return;
    case 29:
      // Unlike 26 and 27, this tool stays current after the release.
      if (current3DSelection && current3DSelection->IsDefined()) ClearDimFlags();
      return;
    default:
      TSectionDrawingAreaBase::ReleaseTool(tool, event);
  }
}

bool TCrossSectionDrawingArea::DeleteKey() {
  // The paste buffer is discarded only when no object, area or 3D selection is selected; otherwise
  // the key belongs to the base.
  if (!IsAnyObjectSelected() && !(currentSelection && currentSelection->IsSelected()) &&
      !(current3DSelection && current3DSelection->IsSelected()) && model->pasteBuffer) {
    model->ClearPasteBuffer();
    return true;
  }
  return TSectionDrawingAreaBase::DeleteKey();
}

bool TCrossSectionDrawingArea::ArrowKey(int key) {
  const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
  const bool imageSelected = backgroundImage && backgroundImage->IsSelected();
  // With a background image selected, Left and Right still move the paste buffer, but Up and Down
  // go to the base.
  if (!IsAnyObjectSelected() && model->pasteBuffer && (horizontal || !imageSelected)) {
    if (key == Qt::Key_Left) model->MovePasteBuffer(-1, 0);
    if (key == Qt::Key_Right) model->MovePasteBuffer(1, 0);
    if (key == Qt::Key_Up) model->MovePasteBuffer(0, 1);
    if (key == Qt::Key_Down) model->MovePasteBuffer(0, -1);
    return true;
  }
  return TSectionDrawingAreaBase::ArrowKey(key);
}

void TCrossSectionDrawingArea::AfterDeselectAtoms() {
  model->clearSelectedAtomList();
  update();
}

void TCrossSectionDrawingArea::MainMenu(QContextMenuEvent* event) {
  QMenu menu;
  AddCommand(&menu, "Edit...", "doCommandCrossSectionEdit");
  if (model->latticeView != 0) {
    AddCommand(&menu, "Edit Reciprocal Lattice Settings...", "doSetReciprocalLatticeOptions");
    menu.addSeparator();
  }
  AddViewAndModelSubmenus(&menu);
  menu.addSeparator();
  AddLayerAndCreateItems(&menu);
  ExecMenu(&menu, event);
}
