#pragma once
// An image window at magnification 1 without pan, and mouse, wheel and key
// events sent to it as the toolkit delivers them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/TDisplayObjectList.h"
#include "core/RGBColor.h"
// The palette has buttons only for the tools the crystal views use; the image
// window's selection and line-trace tools (2, 3, 10, 25) have none, and
// selectTool refuses a number without a button. The tests put those numbers
// in force directly.
#define private public
#include "app/TToolWindow.h"
#undef private
#include "core/FourCC.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"

namespace imagewindowmousetest {

// Makes any tool number current in the palette the test installed.
inline void UseTool(int tool) {
  if (gToolWindow) gToolWindow->current = tool;
}

// A W x H image whose pixel (x, y) is x + W y: every pixel differs.
inline TImage* RampImage(int w, int h) {
  std::vector<float> pixels(size_t(w) * h);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = float(i);
  auto* image = new TImage(w, h, pixels.data(), 90.0f, kFloatData);
  image->name = QStringLiteral("ramp");
  return image;
}

// Counts the display list's objects of a kind (all kinds for 0).
inline int CountObjects(TWindow* w, uint32_t kind = 0) {
  int n = 0;
  if (!w->displayList) return 0;
  for (TDisplayObjectEntry* e = w->displayList->displayHead; e; e = e->next)
    if (kind == 0 || e->object->GetObjectType() == kind) ++n;
  return n;
}

class ImageWindowMouseFixture : public ::testing::Test {
 protected:
  static constexpr int kW = 200;
  static constexpr int kH = 100;
  TImageWindow* w = nullptr;
  std::unique_ptr<TToolWindow> palette;

  void SetUp() override {
    palette = std::make_unique<TToolWindow>();
    gToolWindow = palette.get();
    SetCurrentTool(kPointerTool);
    w = new TImageWindow(RampImage(kW, kH));
    w->ResizeClient(kW, kH);
    QApplication::processEvents();
    ResetView();
  }
  void TearDown() override {
    SetCurrentTool(kPointerTool);
    delete w;
    w = nullptr;
    gToolWindow = nullptr;
    palette.reset();
  }
  // Magnification 1, no pan: window pixel = image pixel.
  void ResetView() {
    w->magnification = 1.0;
    w->panX = w->panY = 0.0;
    w->imageRect = QRect(QPoint(0, 0), QPoint(kW, kH));
  }

  // The client area, which takes the mouse in its own coordinates.
  QWidget* Client() const { return w->view ? w->view : w; }
  QSize ClientSize() const { return w->ClientSize(); }

  void Press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(Client(), b, m, p);
  }
  void Release(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(Client(), b, m, p);
  }
  // A move with the left button held (QTest's moves carry no modifiers).
  void Move(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), Client()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton, m);
    QApplication::sendEvent(Client(), &e);
  }
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = Qt::NoModifier) {
    Press(from, m);
    Move((from + to) / 2, m);
    Move(to, m);
    Release(to, m);
  }
  // Press, release, double click, release: what the toolkit sends for a double click.
  void DoubleClick(QPoint p) {
    Press(p);
    Release(p);
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(p), Client()->mapToGlobal(QPointF(p)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Client(), &e);
    Release(p);
  }
  void Wheel(int delta) {
    const QPointF at(kW / 2, kH / 2);
    QWheelEvent e(at, Client()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(Client(), &e);
  }
  // The window position of an image point under the current view.
  QPointF OnScreen(double x, double y) const {
    return QPointF(x * w->magnification + w->panX, y * w->magnification + w->panY);
  }
};

}  // namespace imagewindowmousetest
