#pragma once
// Makes the crystal windows the application's windows for crystals: structures
// opened from files, the command line and the builders open in a
// TAdvancedCrystalWindow with a black background, listed in the Windows menu.
// Called once by the application at start-up.

void InstallCrystalWindows();
