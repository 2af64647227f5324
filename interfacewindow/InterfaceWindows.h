// The cross-section and interface windows: what the program installs.
#pragma once

// Connects the windows to the commands and hooks that open them; called once
// by the program (and by the test main).
void InstallInterfaceWindows();
