#include "volumedisplay/VolumeDisplay.h"

#include "volumedisplay/TImage3DSurfaceDisplayWindow.h"

namespace {
bool gInstalled = false;
}  // namespace

QWidget* OpenIsoSurfaceWindow(TImage3D* volume, TImageStack* stack) {
  TImage3DSurfaceDisplayWindow* window = nullptr;
  if (volume)
    window = new TImage3DSurfaceDisplayWindow(volume);
  else if (stack)
    window = new TImage3DSurfaceDisplayWindow(stack);
  if (!window) return nullptr;
  window->show();
  window->generateIsoSurface();
  return window;
}

void InstallVolumeDisplay() {
  // The section image's iso-surface entry reaches OpenIsoSurfaceWindow through
  // the volume library's maker once that seam exists there.
  gInstalled = true;
}

bool IsVolumeDisplayInstalled() { return gInstalled; }
