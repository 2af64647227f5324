// The image and graph windows: what the program installs.
#pragma once

// Connects images to the windows that show them, and the commands and hooks
// that open them; called once by the program (and by the test main).
void InstallImageWindows();
