// The structure database search: its window, and crystals it finds opening in
// crystal windows.
#include <QString>

#include "crystal/TCrystal.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "dbsearch/DatabaseSearchHooks.h"

namespace {

// A crystal found by the database search, in a black advanced crystal window.
TWindow* OpenSearchedCrystal(TCrystal* crystal, const QString& path) {
  if (!crystal) return nullptr;
  auto* window = new TAdvancedCrystalWindow(crystal, path);
  window->setWindowColor(kWindowColorBlack);
  window->show();
  return window;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void QuarvelInstallModule() {
  InstallDatabaseSearch(&OpenSearchedCrystal);
}
