#pragma once
// Synthetic mouse, wheel and key events sent straight to a widget, and a plain
// rectangle selection for the selection tools of the drawing areas.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "app/TToolWindow.h"
#include "drawing/TAreaSelection.h"
#include "drawing/TDrawingArea.h"

namespace drawingtest {

// The tool palette the areas ask for the current tool; only tools with a
// button can be made current.
struct ScopedPalette {
  TToolWindow palette;
  ScopedPalette() { gToolWindow = &palette; }
  ~ScopedPalette() { gToolWindow = nullptr; }
};

inline void Mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton) {
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  if (type == QEvent::MouseMove) button = Qt::NoButton;
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, mods);
  QApplication::sendEvent(w, &e);
}
inline void Press(QWidget* w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton) {
  Mouse(w, QEvent::MouseButtonPress, at, mods, button);
}
inline void Move(QWidget* w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Mouse(w, QEvent::MouseMove, at, mods);
}
inline void Release(QWidget* w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Mouse(w, QEvent::MouseButtonRelease, at, mods);
}
inline void Click(QWidget* w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Press(w, at, mods);
  Release(w, at, mods);
}
inline void DoubleClick(QWidget* w, QPointF at) {
  Press(w, at);
  Release(w, at);
  Mouse(w, QEvent::MouseButtonDblClick, at);
  Release(w, at);
}
inline bool Wheel(QWidget* w, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
  e.setAccepted(false);
  QApplication::sendEvent(w, &e);
  return e.isAccepted();
}
inline void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &e);
}

// A rectangle from the press point to the latest move, kept in widget pixels.
class TestRectSelection : public TAreaSelection {
 public:
  QPointF a, b;
  bool defined = false;
  explicit TestRectSelection(QPoint at, uint32_t kind = FourCC("tsel")) : a(at), b(at) { objectType = kind; }
  bool IsInside(QPointF& p, bool) override { return QRectF(a, b).normalized().contains(p); }
  void SetDefined(bool on) override { defined = on; }
  bool IsDefined() override { return defined; }
  // In the area's object coordinates, as the selections keep them.
  FRect SelectionRect() override {
    FRect r(QRectF(a, b).normalized());
    ScreenToObject(r);
    return r;
  }
  bool InObject(QPoint& p) override { return QRectF(a, b).normalized().adjusted(-3, -3, 3, 3).contains(p); }
  bool mouseMoveEvent(QMouseEvent* e, int) override {
    b = e->position();
    return true;
  }
};

class TestSelectionMaker : public TSelectionMaker {
 public:
  int made2D = 0, made3D = 0;
  TAreaSelection* MakeAreaSelection(int tool, QPoint point, Qt::KeyboardModifiers&, TDrawingArea* area) override {
    ++made2D;
    auto* s = new TestRectSelection(point, tool == 3 ? FourCC("psel") : FourCC("tsel"));
    s->SetParentWidget(area);
    return s;
  }
  TArea3DSelection* Make3DSelection(int, QPoint, Qt::KeyboardModifiers&, TCrystalObject*) override {
    ++made3D;
    return nullptr;
  }
};

}  // namespace drawingtest
