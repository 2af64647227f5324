// The crystal windows as the program's windows for crystals.
#include "crystalwindow/CrystalWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "app/WindowsMenu.h"
#include "core/Colors.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"

TCrystalWindow* MakeCrystalDocumentWindow(TCrystal* crystal, const QString& path) {
  if (!crystal) return nullptr;
  auto* window = new TAdvancedCrystalWindow(crystal, path);
  window->setWindowColor(kWindowColorBlack);
  // A protein entry shows its chains: bonds on.
  if (crystal->pdbStructure) crystal->showBonds = true;
  if (path.isEmpty()) {
    const QString name = QString::fromLatin1(crystal->name);
    window->assignWindowName(name.isEmpty() ? QStringLiteral("untitled") : name);
    // A crystal without a name is called as its window is: the dialogs, the
    // interface information and the close question all name it.
    if (name.trimmed().isEmpty()) crystal->SetName(window->windowTitle());
  }
  return window;
}

TCrystal* FromDocumentWithDialog(bool openWindow) {
  const QString key = QStringLiteral("structurefile/opendirectory");
  TFileDialogRequest request;
  request.caption = QObject::tr("Open Structure File");
  request.directory = QSettings().value(key, QDir::homePath()).toString();
  request.filter = QObject::tr("Text Files (*.at *.xyz *.cif *.ems)");
  const QString path = GetOpenFileName(request);
  if (path.isEmpty()) return nullptr;
  TCrystal* crystal = FromDocument(path);
  if (!crystal) return nullptr;
  if (openWindow) {
    auto* window = new TCrystalWindow(crystal, path);
    window->setWindowColor(kWindowColorBlack);
    window->setWindowTitle(path);
    window->show();
    AddWindowToWindowsMenu(window);
  }
  QSettings().setValue(key, QFileInfo(path).absolutePath());
  return crystal;
}

bool DisplayCrystalInNewWindow(TCrystal* crystal) {
  TCrystalWindow* window = MakeCrystalDocumentWindow(crystal, QString());
  if (!window) return false;
  window->show();
  AddWindowToWindowsMenu(window);
  return true;
}
