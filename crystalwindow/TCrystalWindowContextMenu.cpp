// The crystal window's pop-up menu: the drawing area's model-view menu, for the
// OpenGL view, which has no menu of its own and hands right clicks on.

#include <QContextMenuEvent>

#include "crystalwindow/TCrystalWindow.h"
#include "drawing/CrystalModelViewMenu.h"

void TCrystalWindow::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (recording || !crystal) return;
  if (crystal->contextMenuEvent(event)) {
    update();
    return;
  }
  TModelViewMenuSetup setup;
  setup.window = this;
  setup.groupParent = this;
  setup.renderer = renderer;
  setup.windowColour = windowColor;
  setup.useOpenGLCheckable = true;
  setup.useOpenGLChecked = crystal->useOpenGL;
  setup.analyseOnce = true;
  const bool switchRenderer = RunCrystalModelViewMenu(*crystal, setup, event->globalPos());
  update();
  if (switchRenderer) doCommandToggleUseOpenGL();
}
