/*
 * Keeps a list of display objects, which it paints, selects, shifts and deletes by walking the
 * entries, and turns a two-finger pinch into a magnification. The list does not exist until the
 * first AddObject, so the methods treat a null list as empty. currentObject follows the selection
 * and is cleared when selected objects are deleted. Touch and gesture events are caught in event()
 * before QWidget sees them, and the pinch scales from the magnification saved when the touch
 * began.
 */
#include "drawing/TDrawingArea.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>

#include "core/TObject.h"

namespace {
// Shared by all areas and null until SetSelectionMaker is called; callers must allow for null.
TSelectionMaker* gSelectionMaker = nullptr;
}

void SetSelectionMaker(TSelectionMaker* maker) { gSelectionMaker = maker; }
TSelectionMaker* GetSelectionMaker() { return gSelectionMaker; }

TDrawingArea::TDrawingArea(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_AcceptTouchEvents);
  grabGesture(Qt::PinchGesture);
}

// The list deletes the objects it owns; then the selection goes.
TDrawingArea::~TDrawingArea() {
  displayList.reset();
  currentSelection.reset();
}

void TDrawingArea::GetObjectSize(float* width, float* height) {
  *width = static_cast<float>(geometry().width());
  *height = static_cast<float>(geometry().height());
}

void TDrawingArea::ResetPanAndZoom() {
  xOffset = yOffset = 0;
  magnification = 1.0;
  update();
}

void TDrawingArea::AddObject(TObject* object) {
  if (!displayList) displayList = std::make_unique<TDisplayObjectList>();
  displayList->AddObject(object);
  object->SetWindow(this);
  currentObject = object;
}

void TDrawingArea::DrawObjects(QPainter& painter) {
  if (!displayList) return;
  // Walks from the last entry to the head, so the head is painted last and lies on top.
  for (TDisplayObjectEntry* e = displayList->GetLastEntry(); e; e = e->previous) e->object->Draw(painter);
}

void TDrawingArea::SelectAllObjects() {
  if (displayList)
    for (TDisplayObjectEntry* e = displayList->displayHead; e; e = e->next) {
      e->object->Select(true);
      currentObject = e->object;
    }
  update();
}

void TDrawingArea::DeselectAllObjects() {
  if (!displayList) return;
  for (TDisplayObjectEntry* e = displayList->displayHead; e; e = e->next) e->object->Select(false);
  currentObject = nullptr;
  update();
}

// Adds to the selection: objects outside the rectangle keep their state. currentObject ends as the
// last one hit, or null.
void TDrawingArea::SelectObjectsInRect(TRect& rect) {
  currentObject = nullptr;
  if (displayList)
    for (TDisplayObjectEntry* e = displayList->displayHead; e; e = e->next)
      if (e->object->InRect(rect)) {
        e->object->Select(true);
        currentObject = e->object;
      }
  update();
}

// Not a pure query: it also sets currentObject to the first selected object, or to null when there
// is none.
bool TDrawingArea::IsAnyObjectSelected() {
  if (!displayList) return false;
  for (TDisplayObjectEntry* e = displayList->displayHead; e; e = e->next)
    if (e->object->IsSelected()) {
      currentObject = e->object;
      return true;
    }
  currentObject = nullptr;
  return false;
}

void TDrawingArea::DeleteSelectedObjects() {
  if (!displayList) return;
  TDisplayObjectEntry* e = displayList->displayHead;
  while (e) {
    // Read before the removal, because the entry must not be used after it.
    TDisplayObjectEntry* next = e->next;
    if (e->object->IsSelected()) displayList->RemoveObject(e->object);  // deletes it when owned
    e = next;
  }
  // The object it pointed to may just have been deleted.
  currentObject = nullptr;
  update();
}

void TDrawingArea::ShiftSelectedObjects(short dx, short dy) {
  if (!displayList || (dx == 0 && dy == 0)) return;
  for (TDisplayObjectEntry* e = displayList->displayHead; e; e = e->next)
    if (e->object->IsSelected()) e->object->Shift(dx, dy);
  update();
}

void TDrawingArea::SetModifierFlags(Qt::KeyboardModifiers modifiers) {
  shiftDown = modifiers & Qt::ShiftModifier;
  optionDown = modifiers & Qt::AltModifier;
  controlDown = modifiers & Qt::MetaModifier;
}

QPoint TDrawingArea::RoundedPosition(QMouseEvent* event) {
  QPointF p = event->position();
  return QPoint(inear(p.x()), inear(p.y()));
}

void TDrawingArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawObjects(painter);
}

void TDrawingArea::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

bool TDrawingArea::gestureEvent(QGestureEvent* event) {
  if (QGesture* pinch = event->gesture(Qt::PinchGesture)) pinchTriggered(static_cast<QPinchGesture*>(pinch));
  return true;
}

bool TDrawingArea::event(QEvent* event) {
  if (event->type() == QEvent::TouchBegin) {
    pinchBase = magnification;
    // Accepting TouchBegin is what makes Qt deliver the rest of the touch sequence.
    return true;
  }
  if (event->type() == QEvent::Gesture) return gestureEvent(static_cast<QGestureEvent*>(event));
  return QWidget::event(event);
}

void TDrawingArea::pinchTriggered(QPinchGesture* gesture) {
  if (gesture->changeFlags() & QPinchGesture::ScaleFactorChanged) {
    // r is the step from the present magnification to scaleFactor x pinchBase. With a base of 2.0,
    // a factor of 1.2 and a magnification of 2.2, r is 2.4 / 2.2 and the result is 2.4.
    double r = gesture->scaleFactor() * pinchBase / magnification;
    if (r != 1.0) {
      magnification *= r;
      update();
    }
  }
  if (gesture->state() == Qt::GestureFinished) {
    magnification = pinchBase;
    pinchBase = 1.0;
  }
}
