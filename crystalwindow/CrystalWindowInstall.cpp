// Installs the crystal windows as the application's windows for crystals.
#include "crystalwindow/CrystalWindowInstall.h"

#include "app/OpenDocuments.h"
#include "core/Colors.h"
#include "crystal/TCrystal.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"

namespace {

TWindow* MakeStructureWindow(TCrystal* crystal, const QString& path) {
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

}  // namespace

void InstallCrystalWindows() {
  SetCrystalDocumentOpener(MakeStructureWindow);
  InstallWindowSelectionConversion();
}
