// The crystal windows as the program's windows for crystals.
#include "crystalwindow/CrystalWindows.h"

#include "app/WindowsMenu.h"
#include "core/Colors.h"
#include "crystal/TCrystal.h"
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
  }
  return window;
}

bool DisplayCrystalInNewWindow(TCrystal* crystal) {
  TCrystalWindow* window = MakeCrystalDocumentWindow(crystal, QString());
  if (!window) return false;
  window->show();
  AddWindowToWindowsMenu(window);
  return true;
}
