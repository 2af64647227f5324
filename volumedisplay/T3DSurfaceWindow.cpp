/*
 * Wraps one GL_Widget in a document window and passes menu choices on to it. Commands act when
 * this window is the front one and are otherwise dropped, so a command that reaches several such
 * windows changes one of them. The context menu and the PT1 to PT8 slots meet in PT, which has the
 * widget build the chosen surface and then repaint. Saving and copying both take the picture from
 * the widget's framebuffer, without the window's frame or status bar.
 */
#include "volumedisplay/T3DSurfaceWindow.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QStatusBar>
#include <memory>

#include "app/TClipboard.h"
#include "app/WindowsMenu.h"
#include "volumedisplay/GL_Widget.h"
#include "volumedisplay/IsoSurfacePictures.h"

T3DSurfaceWindow::T3DSurfaceWindow(unsigned int n) : TWindow(nullptr) {
  widget = new GL_Widget(n, nullptr);
  setCentralWidget(widget);
  connect(widget, &TIsoSurfaceView::statusChanged, this, [this](const QString& text) { statusBar()->showMessage(text); });
  setWindowTitle(QStringLiteral("iso-level surfaces"));
  show();
  SetupMenuCallBacks();
  AddWindowToWindowsMenu(this);
}

QImage T3DSurfaceWindow::qImage() { return widget->grabFramebuffer(); }

// Takes k from 1 to 8. The new level set is generated and its type set before the repaint is asked
// for.
void T3DSurfaceWindow::PT(int k) {
  if (gFrontWindow != this) return;
  widget->generateLevelSet(k);
  widget->Level_Set_Type(GLuint(k));
  widget->update();
}

void T3DSurfaceWindow::PR1() { if (gFrontWindow == this) widget->Partition_Mode(1); }
void T3DSurfaceWindow::PR2() { if (gFrontWindow == this) widget->Partition_Mode(2); }
void T3DSurfaceWindow::PG1() { if (gFrontWindow == this) widget->Polygon_Mode(1); }
void T3DSurfaceWindow::PG2() { if (gFrontWindow == this) widget->Polygon_Mode(2); }
void T3DSurfaceWindow::PJ1() { if (gFrontWindow == this) widget->Projection_Mode(1); }
void T3DSurfaceWindow::PJ2() { if (gFrontWindow == this) widget->Projection_Mode(2); }
void T3DSurfaceWindow::BL1() { if (gFrontWindow == this) widget->Blending_Mode(1); }
void T3DSurfaceWindow::BL2() { if (gFrontWindow == this) widget->Blending_Mode(2); }

QMenu* T3DSurfaceWindow::makeContextMenu() {
  auto* menu = new QMenu;
  QMenu* model = menu->addMenu(tr("Model"));
  // The position gives the number passed to PT: "Klein Bottle" is entry 5 and so k = 6. Reordering
  // the names would make the entries open other surfaces.
  const char* names[] = {"Potential", "Toroidal Surface", "Double Torus", "Chmutov-Surface-1",
                         "Chmutov-Surface-2", "Klein Bottle", "Hydrogen State", "Minkowski Space"};
  for (int k = 1; k <= 8; ++k) {
    QAction* action = model->addAction(tr(names[k - 1]));
    connect(action, &QAction::triggered, this, [this, k] { PT(k); });
  }
  return menu;
}

void T3DSurfaceWindow::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // exec returns when the menu closes, and a chosen entry's action has run by then, so the menu
  // can be deleted at the end of this function.
  std::unique_ptr<QMenu> menu(makeContextMenu());
  menu->exec(event->globalPos());
}

void T3DSurfaceWindow::doCommandSaveScreen() {
  if (gFrontWindow != this) return;
  statusBar()->hide();
  update();
  SavePictureAs(windowTitle(), widget->grabFramebuffer());
  // Reached after a cancelled or failed save too, as the result of SavePictureAs is not used; the
  // status bar therefore comes back in each case.
  statusBar()->show();
}

void T3DSurfaceWindow::doCommandCopy() {
  if (gFrontWindow != this) return;
  // The picture goes to the desktop alone: an object copied earlier must not
  // be pasted in its place.
  gClipBoard->AddObjectToClipBoard(nullptr);
  AddImageToClipBoard(widget->grabFramebuffer());
  SetClipBoardIsConverted(false);
}
