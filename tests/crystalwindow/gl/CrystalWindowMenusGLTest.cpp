// "Use OpenGL" from the menu and from the window's right-click menu: the
// renderer widget is replaced, the crystal follows, the light survives, and
// only the front window switches.

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include "crystalwindow/TOpenGLWidget.h"
#include "drawing/TCrystalDrawingArea.h"
#include "tests/crystalwindow/CrystalWindowMenusTestSupport.h"

using namespace crystalwindowtest;

namespace {

// Toggles silicon windows between the two renderers, by command or through the right-click menu,
// and checks after a switch that widget, window and crystal agree. A switch replaces the view
// widget, so light values set on one widget reach the next through the window's own copy, and
// widget pointers must be read again afterwards. The menu's check mark is refreshed by its
// about-to-show handler, which the tests call before reading it.
class CrystalWindowRendererSwitch : public MenuWindowTest {};

// The view widgets exclude each other: the one of the unused renderer must be null, not merely
// hidden.
void ExpectRenderer(TCrystalWindow* w, TCrystalWindow::RendererType type) {
  EXPECT_EQ(w->renderer, type);
  EXPECT_EQ(w->openGLWidget != nullptr, type == TCrystalWindow::kOpenGLRenderer);
  EXPECT_EQ(w->crystalArea != nullptr, type == TCrystalWindow::kQPainterRenderer);
  EXPECT_EQ(w->crystal->useOpenGL, type == TCrystalWindow::kOpenGLRenderer);
  EXPECT_TRUE(w->centralWidget() == static_cast<QWidget*>(w->openGLWidget) ||
              w->centralWidget() == static_cast<QWidget*>(w->crystalArea));
}

TEST_F(CrystalWindowRendererSwitch, UseOpenGLSwitchesBothWaysAndKeepsTheLight) {
  TCrystalWindow* w = Open(Silicon());
  w->show();
  ExpectRenderer(w, TCrystalWindow::kQPainterRenderer);
  w->doCommandToggleUseOpenGL();
  ExpectRenderer(w, TCrystalWindow::kOpenGLRenderer);
  w->on_actionDisplayOptionMenuAboutToShow();
  EXPECT_TRUE(Action("actionUse_OpenGL")->isChecked());

  // A light moved in the OpenGL view is the light after the switch back.
  w->openGLWidget->lightPosition[0] = -2.5f;
  w->openGLWidget->ambient[1] = 0.3f;
  // Before the OpenGL widget goes, its light has to be copied into the window's lightPosition and
  // ambientLight.
  w->doCommandToggleUseOpenGL();
  ExpectRenderer(w, TCrystalWindow::kQPainterRenderer);
  EXPECT_FLOAT_EQ(w->lightPosition[0], -2.5f);
  EXPECT_FLOAT_EQ(w->ambientLight[1], 0.3f);
  w->doCommandToggleUseOpenGL();
  // This is a new widget, so the value can only have come from the window's copy.
  EXPECT_FLOAT_EQ(w->openGLWidget->lightPosition[0], -2.5f);
  w->doCommandToggleUseOpenGL();
  w->on_actionDisplayOptionMenuAboutToShow();
  EXPECT_FALSE(Action("actionUse_OpenGL")->isChecked());
}

TEST_F(CrystalWindowRendererSwitch, OnlyTheFrontWindowSwitches) {
  TCrystalWindow* back = Open(Silicon());
  Open(Silicon());
  back->doCommandToggleUseOpenGL();
  ExpectRenderer(back, TCrystalWindow::kQPainterRenderer);
}

TEST_F(CrystalWindowRendererSwitch, TheOpenGLViewsRightClickMenuSwitchesBack) {
  TCrystalWindow* w = Open(Silicon());
  w->show();
  w->doCommandToggleUseOpenGL();
  ASSERT_TRUE(w->openGLWidget);
  // Starts true, so the final check fails also when the menu or its entry was not found.
  bool reciprocalEnabled = true;
  // Scheduled first, because the context menu event does not return until the menu closes.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) {
      if (a->menu() && a->text() == "Type of View Options")
        for (QAction* sub : a->menu()->actions())
          if (sub->text() == "View Reciprocal Lattice") reciprocalEnabled = sub->isEnabled();
      if (a->text() == "Use OpenGL") {
        EXPECT_TRUE(a->isChecked());
        menu->setActiveAction(a);
      }
    }
    // Return triggers the entry made active above and closes the menu, which lets the blocked
    // event return.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &key);
  });
  const QPoint p(30, 30);
  QContextMenuEvent e(QContextMenuEvent::Mouse, p, w->mapToGlobal(p));
  QApplication::sendEvent(w, &e);
  EXPECT_FALSE(reciprocalEnabled);  // the OpenGL view shows no reciprocal lattice
  ExpectRenderer(w, TCrystalWindow::kQPainterRenderer);
}

}  // namespace
