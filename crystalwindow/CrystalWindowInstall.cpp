// Installs the crystal windows as the application's windows for crystals.
#include "crystalwindow/CrystalWindowInstall.h"

void InstallCrystalWindows() {}
