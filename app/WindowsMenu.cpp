#include "app/WindowsMenu.h"

#include <QAction>
#include <QMenu>

#include "app/TQuarvelApplication.h"
#include "app/TWindow.h"

void AddWindowToWindowsMenu(TWindow* w) {
  if (gTheApp && w) gTheApp->AddWindowToWindowsMenu(w);
}

void RemoveWindowFromWindowsMenu(TWindow* w) {
  if (gTheApp && w) gTheApp->RemoveWindowFromWindowsMenu(w);
}

void SetWindowsMenu(TWindow* w) {
  if (gTheApp) gTheApp->SetWindowsMenu(w);
}

void TQuarvelApplication::AddWindowToWindowsMenu(TWindow* w) {
  if (!w || w->windowsMenuAction) return;
  const QString title = w->windowTitle();
  // An ampersand of the title is a character, not a mnemonic.
  auto* action = new QAction(QString(title).replace(QLatin1Char('&'), QLatin1String("&&")), this);
  // The low bits of the window's address keep entries of equal titles apart.
  action->setObjectName(QStringLiteral("action") + title +
                        QString::number(reinterpret_cast<quintptr>(w) & 0xffff));
  action->setCheckable(true);
  action->setChecked(true);
  action->setEnabled(true);
  menuWindows->addAction(action);
  w->windowsMenuAction = action;
  connect(action, &QAction::triggered, w, &TWindow::bringToFront);
  w->AddMessage(kWindowsMenuMessage);
  AddListenerToCommander(this, w);
  SetWindowsMenu(w);
}

void TQuarvelApplication::RemoveWindowFromWindowsMenu(TWindow* w) {
  if (quitting || !w) return;
  if (QAction* action = w->windowsMenuAction) {
    menuWindows->removeAction(action);
    w->windowsMenuAction = nullptr;
    // The entry has no use once its window is gone.
    action->deleteLater();
  }
  if (listeners) listeners->RemoveListener(w);
}

void TQuarvelApplication::SetWindowsMenu(TWindow* w) {
  for (QAction* action : menuWindows->actions())
    if (action->objectName().contains(QLatin1String("action")))
      action->setChecked(w && action == w->windowsMenuAction);
}
