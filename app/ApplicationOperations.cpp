// The application's operations that act on the front window by its kind, and
// the few that open windows of libraries reached through installed commands.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QFile>
#include <QSettings>

#include "app/ShellUtilities.h"
#include "app/TQuarvelApplication.h"
#include "app/WindowShellHooks.h"
#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "app/UnavailableCommands.h"
#include "core/FourCC.h"
#include "core/KeyState.h"
#include "core/TFile.h"
#include "core/UserMessages.h"

namespace {

// Gives the front window only when its kind is among those listed. No front window and a window of
// another kind both come back as null, so one test in the caller covers both cases and the command
// then does nothing.
TWindow* FrontOfKind(std::initializer_list<uint32_t> kinds) {
  TWindow* front = gFrontWindow;
  if (!front) return nullptr;
  for (uint32_t kind : kinds)
    if (front->GetWindowKind() == kind) return front;
  return nullptr;
}

// Crystal-window operations that bring the window back to the keyboard after.
template <typename Operation>
void OnCrystalWindow(Operation operation, bool activate) {
  // With a window of another kind in front, the operation is skipped without a message.
  if (TWindow* w = FrontOfKind({FourCC("CryW")})) {
    (w->*operation)();
    // The window is used again after the operation has returned, so an operation passed with true
    // must leave its window alive.
    if (activate) w->activateWindow();
  }
}

// Unlike OnCrystalWindow this makes no test of the kind: whichever window is in front receives the
// operation, and without one the command is dropped.
template <typename Operation>
void OnFrontWindow(Operation operation) {
  if (TWindow* w = gFrontWindow) (w->*operation)();
}

}  // namespace

// The commands that pass true work on the crystal window itself, which is activated again once the
// operation has returned.
void TQuarvelApplication::doCommandExtendCrystal() { OnCrystalWindow(&TWindow::doCommandExtendCrystal, true); }
void TQuarvelApplication::doCommandScaleUnitCellVolume() {
  OnCrystalWindow(&TWindow::doCommandScaleUnitCellVolume, true);
}
void TQuarvelApplication::doCommandDrawCrystal() { OnCrystalWindow(&TWindow::doCommandDrawCrystal, true); }
void TQuarvelApplication::doCommandShowCrystalData() { OnCrystalWindow(&TWindow::doCommandShowCrystalData, true); }
void TQuarvelApplication::doCommandToggleShadeAtoms() { OnCrystalWindow(&TWindow::doCommandToggleShadeAtoms, true); }
void TQuarvelApplication::doCommandToggleDrawAntiAliased() {
  OnCrystalWindow(&TWindow::doCommandToggleDrawAntiAliased, true);
}
void TQuarvelApplication::doCommandToggleUseOpenGL() { OnCrystalWindow(&TWindow::doCommandToggleUseOpenGL, true); }
void TQuarvelApplication::doCommandToggleDrawZoneAxis() {
  OnCrystalWindow(&TWindow::doCommandToggleDrawZoneAxis, true);
}
// The commands that pass false leave activation as the operation left it, so a window brought
// forward by the operation is not covered again by the crystal window.
void TQuarvelApplication::doCommandCreateKinematicalSADPattern() {
  OnCrystalWindow(&TWindow::doCommandCreateKinematicalSADPattern, false);
}
void TQuarvelApplication::doCommandCreatePowderDiffractionPattern() {
  OnCrystalWindow(&TWindow::doCommandCreatePowderDiffractionPattern, false);
}
void TQuarvelApplication::doCommandCreateKinematicalCBEDPattern() {
  OnCrystalWindow(&TWindow::doCommandCreateKinematicalCBEDPattern, false);
}
void TQuarvelApplication::doCommandNewCrossSection() { OnCrystalWindow(&TWindow::doCommandNewCrossSection, false); }

void TQuarvelApplication::doCommandRandomizeAtoms() {
  // Two kinds qualify here and CryW is not one of them, so this can't go through OnCrystalWindow.
  if (TWindow* w = FrontOfKind({FourCC("IntW"), FourCC("CrsW")})) w->doCommandRandomizeAtoms();
}

void TQuarvelApplication::doCommandClose() { OnFrontWindow(&TWindow::doCommandClose); }
void TQuarvelApplication::doCommandCut() { OnFrontWindow(&TWindow::doCommandCut); }
void TQuarvelApplication::doCommandSelectAll() { OnFrontWindow(&TWindow::doCommandSelectAll); }
void TQuarvelApplication::doCommandPrint() { OnFrontWindow(&TWindow::doCommandPrint); }
void TQuarvelApplication::doCommandCopy() { OnFrontWindow(&TWindow::doCommandCopy); }
void TQuarvelApplication::doCommandPaste() { OnFrontWindow(&TWindow::doCommandPaste); }
void TQuarvelApplication::doCommandDuplicate() { OnFrontWindow(&TWindow::doCommandDuplicate); }
void TQuarvelApplication::doCommandSave() { OnFrontWindow(&TWindow::doCommandSave); }
void TQuarvelApplication::doCommandSaveAs() { OnFrontWindow(&TWindow::doCommandSaveAs); }

void TQuarvelApplication::doCommandNewInterface() {
  // With no crystal window open the command ends silently; the message below is only for an
  // interface hook that is not installed.
  if (numberOfOpenCrystalWindows() < 1) return;
  // The hook is a pointer that may be null, so it is tested before each call.
  if (WindowShellHooks().newInterface) WindowShellHooks().newInterface(nullptr);
  else SayUnavailable("actionNew_Interface");
}

void TQuarvelApplication::doCommandNewImage() {
  if (WindowShellHooks().newImage) WindowShellHooks().newImage();
  else SayNotYetAvailable("Creating new images");
}

// The program opens the sample-surface window; the shell alone has none.
void TQuarvelApplication::doCommandDisplay3DShapes() { SayNotYetAvailable("The 3D shape window"); }

void TQuarvelApplication::doCommandSurfacePlot() {
  if (WindowShellHooks().surfacePlot) WindowShellHooks().surfacePlot();
  else SayNotYetAvailable("The surface plot");
}

void TQuarvelApplication::openFile() {
  TFileDialogRequest request;
  request.caption = tr("Open Structure File");
  // If the setting was never stored, the default gives an empty directory string.
  request.directory = QSettings().value(QStringLiteral("structurefile/opendirectory"), QString()).toString();
  request.filter = tr("Text Files (*.at *.xyz *.cif)");
  const QString path = GetOpenFileName(request);
  // An empty path means that the dialog was cancelled, which needs no message.
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    // The reason found for this path is preferred; Qt's own error text stands in when that reason
    // is empty.
    const QString reason = UnreadableFileReason(path);
    PutMessage(QStringLiteral("Unable to open file"), CannotOpenText(path, reason.isEmpty() ? file.errorString() : reason));
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  file.readAll();
  QApplication::restoreOverrideCursor();
}

// The tool window follows the application: shown on activation, hidden on deactivation. Both steps
// stop once quitting is set, so shutdown doesn't bring the window back. A suspended application
// matches no branch and changes nothing.
void TQuarvelApplication::applicationChangedStatus(Qt::ApplicationState state) {
  if (state == Qt::ApplicationActive) {
    if (gToolWindow && gToolWindow->isHidden() && !quitting) gToolWindow->show();
  } else if (state == Qt::ApplicationInactive) {
    if (gToolWindow && gToolWindow->isVisible() && !quitting) gToolWindow->hide();
  } else if (state == Qt::ApplicationHidden) {
    hideAllVisibleTopLevelWidgets();
  }
}

void TQuarvelApplication::hideAllVisibleTopLevelWidgets() {
  // topLevelWidgets returns a list of its own, so hiding widgets during the loop doesn't disturb
  // the iteration.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->hide();
}

void TQuarvelApplication::showAllVisibleTopLevelWidgets() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isHidden()) w->show();
}

namespace {

// Looks the action up by object name among the descendants of the application object and changes
// only its text. If no such action is found, nothing happens.
void RelabelSaveAsXYZ(bool option) {
  if (auto* action = qApp->findChild<QAction*>(QStringLiteral("actionSave_As_XYZ_File")))
    action->setText(option ? QObject::tr("Save Current View as XYZ File...") : QObject::tr("Save As XYZ File..."));
}

}  // namespace

void TMenu::keyPressEvent(QKeyEvent* event) {
  // The & binds before the ||, so this reads as "Alt is held, or the key is Alt itself". The
  // second test catches Alt's own press even if the modifiers don't yet include it. Keys caught
  // here don't reach QMenu, so its keyboard navigation ignores them.
  if (event->modifiers() & Qt::AltModifier || event->key() == Qt::Key_Alt) RelabelSaveAsXYZ(true);
  else QMenu::keyPressEvent(event);
}

void TMenu::keyReleaseEvent(QKeyEvent* event) {
  // When Alt itself is released the modifiers may no longer contain it, so the key test is what
  // restores the plain label.
  if (event->modifiers() & Qt::AltModifier || event->key() == Qt::Key_Alt) RelabelSaveAsXYZ(false);
  else QMenu::keyReleaseEvent(event);
}
