/*
 * Builds a complete, shown crystal drawing area for tests and feeds it input without a real
 * pointer or keyboard. A scene ties a palette, a window and a crystal together, with the area as a
 * child of the window; the area asks the window for its state and sends commands to it, and tests
 * set or read that window's fields. Events are delivered synchronously, so their direct effects
 * can be checked as soon as a helper returns, while repaints are only posted and have to be
 * collected through the counting area.
 */
#pragma once
// A crystal drawing area over a small cubic crystal inside a stand-in crystal
// window, a tool palette, and synthetic events sent straight to the area.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/TToolWindow.h"
#include "crystal/TCrystal.h"
#include "drawing/TCrystalDrawingArea.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace crystalarea {

// The crystal window as the area sees it; records the calls it receives.
class StandInWindow : public QWidget, public TCrystalAreaWindow {
 public:
  std::vector<std::string> calls;
  // Plain fields that the overrides below hand back, so a test sets the window's answer by
  // assignment.
  bool recording = false, animating = false;
  int colour = 1;
  // Three different channels, so that mixing them up would show.
  RGBColorF custom{0, 32768, 65535};
  int renderer = 0;
  TypeRotAxis animationAxis = kRotXAxis;

  bool IsRecordingMovie() override { return recording; }
  int WindowColor() override { return colour; }
  RGBColorF CustomWindowColor() override { return custom; }
  int RendererType() override { return renderer; }
  void ResetLightSource() override { calls.push_back("ResetLightSource"); }
  void ResetAmbientAndSpecularLight() override { calls.push_back("ResetAmbientAndSpecularLight"); }
  void MoveLightSourceLeft() override { calls.push_back("MoveLightSourceLeft"); }
  void MoveLightSourceUp() override { calls.push_back("MoveLightSourceUp"); }
  void MoveLightSourceRight() override { calls.push_back("MoveLightSourceRight"); }
  void MoveLightSourceDown() override { calls.push_back("MoveLightSourceDown"); }
  bool IsAnimating() override { return animating; }
  // Changes the state that IsAnimating() reports, so the area sees the result of its own request.
  // Nothing goes into the call list; the axis is kept even after a stop.
  void StartAnimating(TypeRotAxis axis) override {
    animating = true;
    animationAxis = axis;
  }
  void StopAnimating() override { animating = false; }
  void ToggleUseOpenGL() override { calls.push_back("ToggleUseOpenGL"); }
};

// Counts the paints the area receives.
class CountingArea : public TCrystalDrawingArea {
 public:
  using TCrystalDrawingArea::TCrystalDrawingArea;
  int repaints = 0;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Paint) ++repaints;
    return TCrystalDrawingArea::event(e);
  }
  // An update only posts a paint event, so pending events are processed before counting. Reading
  // resets the count, and each call reports the paints since the last one. Qt may merge several
  // updates into one paint.
  int Repaints() {
    QCoreApplication::processEvents();
    int n = repaints;
    repaints = 0;
    return n;
  }
};

struct Scene {
  TToolWindow palette;
  StandInWindow window;
  std::unique_ptr<TCrystal> crystal;
  CountingArea* area = nullptr;  // a child of the window

  // A 4 A copper cube, one cell, looked at down [001] in a 300 x 300 area.
  Scene() {
    // Set before the area exists and cleared in the destructor. The pointer is global, so two
    // scenes can't be alive at once.
    gToolWindow = &palette;
    crystal = crystaltest::MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
    window.resize(300, 300);
    crystal->SetWindow(&window);
    area = new CountingArea(crystal.get(), &window);
    area->setGeometry(0, 0, 300, 300);
    window.show();
    QCoreApplication::processEvents();
    // Showing the window causes paints of its own; they are discarded here, together with any
    // messages, so that tests count from zero.
    area->Repaints();
    ScriptedMessages().clear();
  }
  ~Scene() {
    // The area is deleted while its crystal and window both exist; the crystal then lets go of the
    // window before the members are destroyed.
    delete area;
    crystal->SetWindow(nullptr);
    gToolWindow = nullptr;
  }
  void Tool(int tool) { palette.selectTool(tool); }
  // Screen position of the frontmost drawn atom nearest to a corner of the view.
  QPoint AtomNear(QPoint corner) {
    // Compares squared distances. The strict comparison keeps the earlier of two atoms at the same
    // distance, and the coordinates are cut to whole pixels. With no atoms drawn the result is (0,
    // 0).
    QPoint best;
    double bestDistance = 1e30;
    for (int i = 0; i < crystal->screenAtomCount; ++i) {
      const SAtom& s = crystal->screenAtoms[i];
      double dx = s.screenX - corner.x(), dy = s.screenY - corner.y();
      if (dx * dx + dy * dy < bestDistance) {
        bestDistance = dx * dx + dy * dy;
        best = QPoint(int(s.screenX), int(s.screenY));
      }
    }
    return best;
  }
};

inline void Mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton) {
  // Follows Qt's convention: a release no longer counts its button as held, and a move names no
  // button but still reports the held one. The held state is therefore taken before the button is
  // cleared.
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  if (type == QEvent::MouseMove) button = Qt::NoButton;
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, mods);
  QApplication::sendEvent(w, &e);
}
inline void Click(QWidget* w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Mouse(w, QEvent::MouseButtonPress, at, mods);
  Mouse(w, QEvent::MouseButtonRelease, at, mods);
}
inline void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &e);
}
inline bool Wheel(QWidget* w, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
  // Starts out as not accepted, so a true result means the event was accepted during delivery.
  e.setAccepted(false);
  QApplication::sendEvent(w, &e);
  return e.isAccepted();
}

}  // namespace crystalarea
