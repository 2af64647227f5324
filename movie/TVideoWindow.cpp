/*
 * Keeps the one shared Loop item in step with the player of the front window. The player's state
 * goes into the item as the Commands menu opens, and the item's state goes back to the player when
 * it is triggered.
 */
#include "movie/TVideoWindow.h"

#include <QAction>
#include <QFileInfo>

#include "app/SharedMenus.h"
#include "app/WindowsMenu.h"
#include "movie/TVideoPlayer.h"

TVideoWindow::TVideoWindow(QString path) : TWindow(nullptr) {
  videoPlayer = new TVideoPlayer(path);
  setCentralWidget(videoPlayer);
  setWindowTitle(QFileInfo(path).completeBaseName());
  SetupMenuCallBacks();
  AddWindowToWindowsMenu(this);
}

void TVideoWindow::SetupMenuCallBacks() {
  TWindow::SetupMenuCallBacks();
  if (QAction* loop = FindSharedAction("actionLoopMovie"))
    connect(loop, &QAction::triggered, this, &TVideoWindow::setLoop);
}

void TVideoWindow::setLoop() {
  // Each window connects its slot to the same shared item, so a trigger reaches all of them.
  if (gFrontWindow != this) return;
  if (QAction* loop = FindSharedAction("actionLoopMovie")) videoPlayer->setLoop(loop->isChecked());
}

void TVideoWindow::on_actionCommandsMenuAboutToShow() {
  if (gFrontWindow != this) return;
  TWindow::on_actionCommandsMenuAboutToShow();
  if (QAction* loop = FindSharedAction("actionLoopMovie")) {
    loop->setEnabled(true);
    loop->setChecked(videoPlayer->isLooping());
  }
}
