#pragma once
// A crystal window in its OpenGL renderer, as far as the crystal's drawing
// asks: a view of type View fills it and the labels of the drawing go to it.
#include <QWidget>

#include "core/FourCC.h"
#include "core/TObjectWindow.h"
#include "crystal/TLineConnect.h"

template <class View>
class GLHostWindow : public QWidget, public TObjectWindow, public TCrystalGLViewHost {
 public:
  GLHostWindow(int width, int height) {
    resize(width, height);
    view = new View(this);
    view->setGeometry(0, 0, width, height);
  }
  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  void DoUpdate() override { view->update(); }
  void WriteInfo(const char*) override {}
  FPoint3D objectToWindowPosition(FPoint3D p) override { return view->objectToWindowPosition(p); }
  FPoint convertAngstromToScreenPixelPosition(FPoint& a) override { return view->convertAngstromToScreenPixelPosition(a); }
  int backgroundMode() override { return view->backgroundMode(); }
  void addOverlayLabel(const TOverlayLabel& label) override { view->addOverlayLabel(label); }

  View* view;
};
