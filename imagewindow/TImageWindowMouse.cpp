// The image window's mouse tools, wheel and keys. The tool in force is read
// from the palette on every event; the overlays the tools make are selections,
// rulers, lines and line traces of other libraries.

#include <QKeyEvent>
#include <QVariant>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "app/ImageWindowTools.h"
#include "app/TDisplayObjectList.h"
#include "app/TToolWindow.h"
#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/TLine.h"
#include "drawing/TAreaSelection.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/ImageWindowTools.h"
#include "imagewindow/TImageWindow.h"
#include "selection/TOvalSelection.h"
#include "selection/TPolygonSelection.h"
#include "selection/TSelection.h"

namespace {

// The key some desktops report for Option.
constexpr int kOptionKeyCode = 16777441;
// Set once an Option-drag has left its copy; cleared by the next press.
constexpr const char* kOptionDragCopied = "optionDragCopied";
// The tool a press started with, kept for its drag and release.
constexpr const char* kPressTool = "imageWindowPressTool";

// Besides their own buttons, the 3D selection buttons act as their 2D
// counterparts in an image, and the line tool with Option held at the press
// draws a line trace.
int ImageTool(int paletteTool, bool option) {
  // Option matters for the line tool alone. Calls made after the press pass false, because a line
  // trace is then recognised from the tool stored at the press.
  switch (paletteTool) {
    case kSelection3DRectTool: return kRectangleSelectionTool;
    case kSelection3DOvalTool:
    case kSelection3DEllipsoidTool: return kOvalSelectionTool;
    case kSelection3DPolygonTool: return kPolygonSelectionTool;
    case kLineTool: return option ? kLineTraceTool : kLineTool;
    default: return paletteTool;
  }
}

QPoint RoundedPoint(const QPointF& p) { return QPoint(inear(p.x()), inear(p.y())); }

bool IsArrowKey(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

// The click zoom factors are single-precision values: 1.1 and 1 / 1.1 each
// rounded to float.
double ClickZoomFactor(bool shift, bool option) {
  // A plain click enlarges by about 1.1 and Option shrinks by about 0.909; with Shift the steps
  // are 2 and 0.5. The float 1.1 widens to about 1.10000002, so writing the plain double would
  // give slightly different magnifications.
  if (shift) return option ? 0.5 : 2.0;
  return option ? static_cast<double>(static_cast<float>(1.0 / 1.1)) : static_cast<double>(1.1f);
}

}  // namespace

// A zoom that would take the magnification to zero or past the largest double
// would divide by zero in every later mapping: such a zoom is ignored.
static bool ZoomKeepsMagnificationUsable(double magnification, double factor) {
  // The reciprocal is tested too, because a tiny positive magnification can pass the other tests:
  // 1e-310 is above zero, yet 1 / 1e-310 overflows to infinity. At the other end, 1e308 times 2 is
  // already infinite.
  const double m = magnification * factor;
  return std::isfinite(m) && m > 0 && std::isfinite(1.0 / m);
}

// Half the client area's width and height, truncated.
static QPoint ClientCentre(const TImageWindow* w) {
  const QSize client = w->ClientSize();
  return QPoint(client.width() / 2, client.height() / 2);
}

static void TakeModifiers(TWindow* w, Qt::KeyboardModifiers m) {
  // Alt stands for Option and Meta for Control, which is how Qt reports the Control key on macOS;
  // there Qt's own ControlModifier is the Command key.
  w->shiftDown = m.testFlag(Qt::ShiftModifier);
  w->optionDown = m.testFlag(Qt::AltModifier);
  w->controlDown = m.testFlag(Qt::MetaModifier);
}

// Takes an object out of the display list (which deletes it), clearing the
// window's references to it.
static void DropFromDisplayList(TImageWindow* w, TObject* object) {
  if (!object) return;
  // The window's pointers are cleared before the object is destroyed, so neither is left dangling.
  // An object that is not in the list is deleted directly; in both cases the caller must not use
  // it afterwards.
  if (w->selectedObject == object) w->selectedObject = nullptr;
  if (w->currentObject == object) w->currentObject = nullptr;
  if (w->displayList && w->displayList->FindObject(object))
    w->displayList->RemoveObject(object);
  else
    delete object;
}

// ---- press

void TImageWindow::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  // Taken here: the client area hands its presses on, and an ignored one
  // would reach this window a second time.
  event->accept();
  const QPoint p = RoundedPoint(event->position());
  const QSize client = ClientSize();
  // A press outside the client area is accepted but changes nothing. The right and bottom edges
  // themselves still count as inside.
  if (p.x() < 0 || p.x() > client.width() || p.y() < 0 || p.y() > client.height()) return;
  lastMousePoint = currentMousePoint = p;
  setProperty(kOptionDragCopied, false);
  ClickSelect();
  // A right press stops here: no tool is stored and no overlay is started, so the palette tool
  // does not act on it.
  if (event->button() == Qt::RightButton) {
    rightButtonDown = true;
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  Qt::KeyboardModifiers modifiers = event->modifiers();
  TakeModifiers(this, modifiers);
  leftButtonDown = true;
  QPoint point = p;
  const int tool = ImageTool(GetCurrentTool(), modifiers.testFlag(Qt::AltModifier));
  // Stored because the palette or the Option key may change before the release. Without it,
  // letting go of Option in mid-drag would turn a line trace into a line, and the drag would look
  // for the wrong kind of object.
  setProperty(kPressTool, tool);
  switch (tool) {
    case kPointerTool:
    case kRotateTool:
      DoMouseDownPointerTool(event);
      break;
    case kZoomTool:
      // The zoom rectangle goes into the display list, not into currentSelection, so the user's
      // area selection survives a zoom. The drag and DoMagnifyingGlass find it again by its type.
      AddObject(new TSelection(point, modifiers, this));
      break;
    case kRectangleSelectionTool:
    case kOvalSelectionTool:
      DeselectAllObjects();
      // A press inside the existing selection keeps it, and the drag that follows is passed to it.
      // A press elsewhere replaces it with a new one starting at this point.
      if (currentSelection && currentSelection->InObject(point)) break;
      delete currentSelection;
      currentSelection = nullptr;
      if (tool == kRectangleSelectionTool)
        currentSelection = new TSelection(point, modifiers, this);
      else
        currentSelection = new TOvalSelection(point, modifiers, this);
      break;
    case kPolygonSelectionTool: {
      DeselectAllObjects();
      auto* shape = dynamic_cast<TAreaSelection*>(currentSelection);
      // A polygon grows press by press: while it is unfinished, each press goes to it. When a
      // press completes it, the pointer tool takes over.
      if (shape && !shape->IsDefined() && shape->IsPolygon()) {
        shape->DoMouseDown(point);
        if (shape->IsDefined()) SetCurrentTool(kPointerTool);
        break;
      }
      // A press inside a finished polygon leaves it in place; with Option but not Shift it also
      // adds an anchor point there.
      if (shape && shape->IsDefined() && shape->IsPolygon() && currentSelection->InObject(point)) {
        if (optionDown && !shiftDown) {
          QPointF anchor(point);
          if (auto* polygon = dynamic_cast<TSelection*>(shape)) polygon->AddAnchorPoint(anchor, true);
        }
        break;
      }
      // None, another shape, or a finished polygon the point misses: a new polygon.
      delete currentSelection;
      currentSelection = new TPolygonSelection(point, modifiers, this);
      currentSelection->Select(true);
      break;
    }
    case kRulerTool:
      DeselectAllObjects();
      AddObject(new TRuler(point, this, &RGBblack, nullptr));
      break;
    case kLineTool:
      DeselectAllObjects();
      AddObject(new TLine(point, this, &RGByellow, nullptr));
      break;
    case kLineTraceTool:
      DeselectAllObjects();
      // NewLineTrace may return null, and then no overlay is started and the drag finds none of
      // this press.
      if (TObject* trace = NewLineTrace(point, image)) AddObject(trace);
      break;
    default:
      break;
  }
  update();
}

void TImageWindow::DoMouseDownPointerTool(QMouseEvent* event) {
  QPoint p = currentMousePoint;
  if (currentObject) {
    // currentObject may point to an object that has left the list. It is looked up by address
    // before any call on it, and forgotten if it is not found.
    if (displayList && displayList->FindObject(currentObject)) {
      // The current object gets the press first, ahead of whatever else lies under the pointer. If
      // it takes the press, the selection stays as it is.
      if (currentObject->mousePressEvent(event, GetCurrentTool())) {
        selectedObject = currentObject;
        return;
      }
    } else {
      currentObject = nullptr;
    }
  }
  // Without Shift the press starts a new selection; with Shift the object hit joins those already
  // selected.
  if (!shiftDown) {
    DeselectAllObjects();
    currentObject = nullptr;
  }
  // An object under the pointer wins over the area selection, which is then deselected so that a
  // drag does not concern both.
  if (TObject* hit = displayList ? displayList->GetListObject(p) : nullptr) {
    hit->Select(true);
    currentObject = hit;
    selectedObject = hit;
    if (currentSelection && currentSelection->IsSelected()) currentSelection->Select(false);
  } else if (currentSelection) {
    if (currentSelection->IsSelected()) {
      if (!currentSelection->InObject(p)) currentSelection->Select(false);
    } else if (currentSelection->InObject(p)) {
      auto* shape = dynamic_cast<TAreaSelection*>(currentSelection);
      QPointF inside(p);
      // An unselected area selection is picked up only where InObject accepts the point and
      // IsInside rejects it. Where both accept, it stays unselected, so a drag from there pans the
      // image instead of moving the selection.
      if (shape && !shape->IsInside(inside, true)) currentSelection->Select(true);
    }
  }
  update();
}

// ---- drag

void TImageWindow::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  event->accept();
  // Plain hovering is ignored; a drag counts if either the window's own flags or the event report
  // a button.
  if (!leftButtonDown && !rightButtonDown && event->buttons() == Qt::NoButton) return;
  TakeModifiers(this, event->modifiers());
  currentMousePoint = RoundedPoint(event->position());
  // Movement that rounds to the same pixel is dropped, so the tools are not called for a step of
  // zero.
  if (currentMousePoint == lastMousePoint) return;
  const QVariant pressed = property(kPressTool);
  // The palette is consulted only when no press stored a tool.
  const int tool = pressed.isValid() ? pressed.toInt() : ImageTool(GetCurrentTool(), false);
  switch (tool) {
    case kPointerTool:
      DoMouseMovedPointerTool(event);
      break;
    case kZoomTool:
      if (TObject* zoomRect = displayList ? displayList->GetObjectOfType(FourCC("tsel")) : nullptr) {
        zoomRect->mouseMoveEvent(event, tool);
        update();
      }
      break;
    case kRectangleSelectionTool:
    case kOvalSelectionTool:
      if (currentSelection) {
        currentSelection->mouseMoveEvent(event, tool);
        update();
      }
      break;
    case kPolygonSelectionTool:
      if (auto* shape = dynamic_cast<TAreaSelection*>(currentSelection); shape && !shape->IsDefined()) update();
      break;
    case kRulerTool:
    case kLineTool:
    case kLineTraceTool: {
      // The overlay being drawn is found in the display list by the type its tool creates, so the
      // press need not keep a pointer to it.
      const uint32_t kindOfTool = tool == kRulerTool ? FourCC("rulr") : tool == kLineTool ? FourCC("line") : FourCC("trac");
      if (TObject* line = displayList ? displayList->GetObjectOfType(kindOfTool) : nullptr) {
        line->mouseMoveEvent(event, tool);
        ShowLineStatus(line);
        update();
      }
      break;
    }
    case kHandTool:
      DoHandTool(currentMousePoint);
      update();
      break;
    default:
      break;
  }
  // Updated last, because DoHandTool measures its step from the previous point.
  lastMousePoint = currentMousePoint;
}

void TImageWindow::DoMouseMovedPointerTool(QMouseEvent* event) {
  // A drag moves the current object if it is still in the list, otherwise a selected area
  // selection, and failing both it pans the image.
  if (currentObject && displayList && displayList->FindObject(currentObject)) {
    // Option leaves one copy where the drag started and drags the object on:
    // a fresh copy knows nothing of the drag, so moving it (and copying again
    // on every move) would pile up copies while nothing moved.
    if (optionDown && !property(kOptionDragCopied).toBool()) {
      TObject* dragged = currentObject;
      if (TObject* copy = dragged->Copy()) {
        AddObject(copy);  // makes the copy current
        copy->Select(false);
        // AddObject has made the copy current, so selection and both pointers are handed back to
        // the object under the mouse, which goes on moving.
        dragged->Select(true);
        currentObject = selectedObject = dragged;
      }
      // Set even when Copy returned null, so that a failed copy is not tried again on each further
      // move.
      setProperty(kOptionDragCopied, true);
    }
    if (currentObject) {
      currentObject->mouseMoveEvent(event, kPointerTool);
      ShowLineStatus(currentObject);
    }
  } else if (currentSelection && currentSelection->IsSelected()) {
    currentSelection->mouseMoveEvent(event, kPointerTool);
    // Sent on each move, so windows that follow the selection keep up during the drag and not just
    // at its end.
    BroadcastSelectionChanged();
  } else {
    DoHandTool(currentMousePoint);
  }
  update();
}

void TImageWindow::DoHandTool(QPoint& point) {
  // The step since the last move: from (100, 80) to (110, 75) pans by 10 and -5.
  const QPoint d = point - lastMousePoint;
  if (d.isNull()) return;
  PanBy(d.x(), d.y());
}

// ---- release

void TImageWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (doubleClicked) {
    // The release that ends a double click does nothing more.
    doubleClicked = false;
    leftButtonDown = rightButtonDown = false;
    return;
  }
  const QVariant pressed = property(kPressTool);
  // Cleared once read, so a later event cannot pick up the tool of a finished press.
  setProperty(kPressTool, QVariant());
  const int tool = pressed.isValid() ? pressed.toInt() : ImageTool(GetCurrentTool(), false);
  switch (tool) {
    case kZoomTool: {
      QPoint p = RoundedPoint(event->position());
      // The zoom follows the keys held at the release, not at the press, so the user can still
      // change its direction before letting go.
      TakeModifiers(this, event->modifiers());
      DoMagnifyingGlass(p);
      break;
    }
    case kRectangleSelectionTool:
    case kOvalSelectionTool:
      if (auto* shape = dynamic_cast<TAreaSelection*>(currentSelection)) {
        const FRect r = shape->SelectionRect();
        // A click without a drag leaves a selection with no width or height, which is removed:
        // pressing and releasing at 40 gives width 0. One flat side is enough, since such an area
        // holds no pixels.
        if (std::fabs(r.right - r.left) < 0.0001 || std::fabs(r.bottom - r.top) < 0.0001) {
          delete currentSelection;
          currentSelection = nullptr;
        } else if (!shape->IsDefined()) {
          shape->SetDefined(true);
        }
      }
      update();
      SetCurrentTool(kPointerTool);
      break;
    case kPolygonSelectionTool:
      // An unfinished polygon keeps the polygon tool in force after the release, so the next press
      // can add a point.
      if (auto* shape = dynamic_cast<TAreaSelection*>(currentSelection); shape && shape->IsDefined()) {
        shape->SetDefined(true);
        update();
        SetCurrentTool(kPointerTool);
      }
      break;
    case kRulerTool:
    case kLineTool: {
      TObject* object = displayList ? displayList->GetObjectOfType(tool == kRulerTool ? FourCC("rulr") : FourCC("line")) : nullptr;
      // The lookup goes by type and may find a line finished earlier; the complete flag keeps such
      // a line from being tested or dropped.
      if (auto* line = dynamic_cast<TLine*>(object); line && !line->complete) {
        // Anything shorter than 5 is treated as a click and removed, so a stray press leaves no
        // tiny line behind.
        if (line->GetLength() < 5) {
          DropFromDisplayList(this, line);
        } else {
          line->complete = true;
          line->Select(true);
          currentObject = line;
          selectedObject = line;
          ShowLineStatus(line);
        }
        update();
      }
      SetCurrentTool(kPointerTool);
      break;
    }
    case kLineTraceTool:
      if (TObject* trace = displayList ? displayList->GetObjectOfType(FourCC("trac")) : nullptr) {
        // A trace that cannot be finished is removed from the list and deleted.
        if (!FinishLineTrace(trace)) DropFromDisplayList(this, trace);
      }
      update();
      SetCurrentTool(kPointerTool);
      break;
    default:
      break;
  }
  leftButtonDown = rightButtonDown = false;
}

void TImageWindow::DoMagnifyingGlass(QPoint& point) {
  // Whether the user dragged or clicked is decided by the rectangle's size: more than 16 on both
  // sides zooms to it, anything else is a click. A drag of 40 by 10 therefore zooms by a fixed
  // factor about the release point.
  if (TObject* zoomRect = displayList ? displayList->GetObjectOfType(FourCC("tsel")) : nullptr) {
    FRect r;
    if (auto* shape = dynamic_cast<TSelection*>(zoomRect)) {
      // The rectangle is copied and converted to screen coordinates, so it can still be used after
      // the overlay is deleted below.
      r = shape->selectionRect;
      shape->SelectionToScreen(r);
    }
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    DropFromDisplayList(this, zoomRect);
    if (r.right - r.left > 16 && r.bottom - r.top > 16) {
      // The fill factor divides by the area's size in image pixels.
      const double imageWidth = (r.right - r.left) / magnification, imageHeight = (r.bottom - r.top) / magnification;
      if (imageWidth > 0 && imageHeight > 0 && std::isfinite(imageWidth) && std::isfinite(imageHeight) &&
          ZoomToRectangle(r)) {
        // Zooming to a rectangle ends the zoom tool, whereas a click zoom leaves it on for the
        // next click.
        SetCurrentTool(kPointerTool);
        update();
        return;
      }
    }
  }
  const double factor = ClickZoomFactor(shiftDown, optionDown);
  // With Control held the client area's centre stays fixed instead of the point clicked.
  const QPoint anchor = controlDown ? ClientCentre(this) : point;
  if (ZoomKeepsMagnificationUsable(magnification, factor)) ZoomAboutPoint(anchor, factor);
  update();
}

// ---- double click and wheel

void TImageWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  // Tells mouseReleaseEvent to skip the release that follows, which would otherwise run the tool
  // again, for example a click zoom right after the reset below.
  doubleClicked = true;
  TakeModifiers(this, event->modifiers());
  switch (ImageTool(GetCurrentTool(), false)) {
    case kPolygonSelectionTool:
      // A double click closes the polygon being drawn; a finished one is left alone.
      if (auto* shape = dynamic_cast<TAreaSelection*>(currentSelection); shape && !shape->IsDefined()) {
        shape->SetDefined(true);
        update();
        SetCurrentTool(kPointerTool);
      }
      break;
    case kZoomTool:
      ResetPanAndZoom();
      update();
      break;
    case kPointerTool:
      if (currentObject && displayList && displayList->FindObject(currentObject)) {
        currentObject->mouseDoubleClickEvent(event, kPointerTool);
        update();
      }
      break;
    default:
      break;
  }
}

void TImageWindow::wheelEvent(QWheelEvent* event) {
  QWidget::wheelEvent(event);
  const int d = event->angleDelta().y();
  if (std::abs(d) < 6) return;
  // A common wheel notch reports 120, which gives the square root of 1.2, about 1.095; turning
  // back by 120 gives the reciprocal and undoes it.
  const double factor = std::pow(1.2, d / 240.0);
  // Changes below one percent are ignored. This is stricter than the test above: a delta of 13
  // gives about 1.0099 and is dropped, while 14 gives about 1.0107 and zooms.
  if (std::fabs(factor - 1.0) < 0.01) return;
  if (!ZoomKeepsMagnificationUsable(magnification, factor)) return;
  ZoomAboutPoint(ClientCentre(this), factor);
  // Accepted only when a zoom takes place. QWidget's handler ignores the event, so a turn too
  // small to act on passes to the parent widget.
  event->accept();
  update();
}

// ---- keys

void TImageWindow::keyPressEvent(QKeyEvent* event) {
  TakeModifiers(this, event->modifiers());
  if (!image) {
    QMainWindow::keyPressEvent(event);
    return;
  }
  const int key = event->key();
  // A stack slice steps through its stack here, which may hand this window another slice.
  const bool taken = image->keyPressEvent(event);
  // The window may show another slice or section now: it says which, and repaints.
  if (taken && IsArrowKey(key)) {
    ShowPositionStatus();
    update();
  }
  // Remembers that the arrow branch has already sent a spectrum, so the code at the end does not
  // compute and send it twice for one key.
  bool spectrumSent = false;
  if (!taken) {
    switch (key) {
      case Qt::Key_Backspace:
      case Qt::Key_Delete:
      case Qt::Key_X:
        // Selected objects are deleted first; the area selection goes only when no object is
        // selected and it is itself selected.
        if (IsAnyObjectSelected()) {
          DeleteSelectedObjects();
          currentObject = nullptr;
          update();
        } else if (currentSelection && currentSelection->IsSelected()) {
          delete currentSelection;
          currentSelection = nullptr;
          update();
          // Sent after the pointer is cleared, so a listener that looks at this window finds no
          // selection.
          BroadcastSelectionDeleted();
        }
        break;
      case Qt::Key_Left:
      case Qt::Key_Up:
      case Qt::Key_Right:
      case Qt::Key_Down: {
        // One step per key press, with y growing downwards: Up gives (0, -1) and Right gives (1,
        // 0).
        const short dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const short dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        if (IsAnyObjectSelected()) {
          ShiftSelectedObjects(dx, dy);
          update();
        } else if (currentSelection && currentSelection->IsSelected()) {
          currentSelection->Shift(dx, dy);
          update();
          BroadcastSelectionChanged();
          // Returns at once when nobody listens; otherwise listeners receive the spectrum of the
          // area at its new place.
          SendPowerSpectrum();
          spectrumSent = true;
        }
        break;
      }
      // The flags are set from the key itself, so they do not depend on whether the event's
      // modifiers already include the key being pressed.
      case Qt::Key_Shift:
        shiftDown = true;
        break;
      case Qt::Key_Meta:
        controlDown = true;
        break;
      case Qt::Key_Alt:
      case kOptionKeyCode:
        optionDown = true;
        break;
      default:
        QMainWindow::keyPressEvent(event);
        break;
    }
  }
  // A live power spectrum follows the stack position.
  if (IsArrowKey(key) && !spectrumSent) {
    // Looked up from image only now, because the key may have given the window another slice. This
    // part also runs when the image took the key itself.
    TImageVolumeOwner* owner = VolumeOwnerOf(image);
    if (owner && owner->ImageKind() == FourCC("stkI") && IsAnyoneListeningToMessage(kPowerSpectrumMessage))
      SendPowerSpectrum();
  }
}

void TImageWindow::keyReleaseEvent(QKeyEvent* event) {
  TakeModifiers(this, event->modifiers());
  // The released key is cleared explicitly after TakeModifiers, in case the event still lists it
  // among its modifiers.
  switch (event->key()) {
    case Qt::Key_Shift: shiftDown = false; break;
    case Qt::Key_Meta: controlDown = false; break;
    case Qt::Key_Alt:
    case kOptionKeyCode: optionDown = false; break;
    default: break;
  }
  QMainWindow::keyReleaseEvent(event);
}
