#pragma once
// Crystal windows for the OpenGL views' tests: a window that a view fills, the
// same in its OpenGL renderer (the labels of the crystal's drawing go to the
// view), and the wait for a view's context.
#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QWidget>
#include <utility>

#include "core/FourCC.h"
#include "core/TObjectWindow.h"
#include "crystal/TLineConnect.h"
#include "tests/common/GLViewWait.h"

// A crystal window of width x height filled by a View, made from the arguments
// after the size and the window.
template <class View>
class GLViewWindow : public QWidget, public TObjectWindow {
 public:
  template <class... Args>
  GLViewWindow(int width, int height, Args&&... args) {
    resize(width, height);
    view = new View(std::forward<Args>(args)..., this);
    view->setGeometry(0, 0, width, height);
  }
  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  void DoUpdate() override { view->update(); }
  void WriteInfo(const char*) override {}

  View* view;
};

// The window in its OpenGL renderer, as far as the crystal's drawing asks.
template <class View>
class GLHostWindow : public GLViewWindow<View>, public TCrystalGLViewHost {
 public:
  GLHostWindow(int width, int height) : GLViewWindow<View>(width, height) {}
  FPoint3D objectToWindowPosition(FPoint3D p) override { return this->view->objectToWindowPosition(p); }
  FPoint convertAngstromToScreenPixelPosition(FPoint& a) override {
    return this->view->convertAngstromToScreenPixelPosition(a);
  }
  int backgroundMode() override { return this->view->backgroundMode(); }
  void addOverlayLabel(const TOverlayLabel& label) override { this->view->addOverlayLabel(label); }
};
