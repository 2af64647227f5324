#pragma once
// Start-up of the volume display library: what it offers the lower libraries
// that open its windows at run time.

class QWidget;
class TImage3D;
class TImageStack;

// The iso-surface window of a volume or an image stack (give one, the other
// null): shown, with its surface started; null for no source. The window
// keeps its own copy.
QWidget* OpenIsoSurfaceWindow(TImage3D* volume, TImageStack* stack);

// Installs the library's makers where the lower libraries look for them.
void InstallVolumeDisplay();
bool IsVolumeDisplayInstalled();
