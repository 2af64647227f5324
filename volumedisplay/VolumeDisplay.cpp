/*
 * Opens and starts an iso-surface window for a volume or a stack, and registers that function as
 * the maker other libraries call.
 */
#include "volumedisplay/VolumeDisplay.h"

#include "volume/VolumeViews.h"
#include "volumedisplay/TImage3DSurfaceDisplayWindow.h"

namespace {
bool gInstalled = false;
}  // namespace

QWidget* OpenIsoSurfaceWindow(TImage3D* volume, TImageStack* stack) {
  TImage3DSurfaceDisplayWindow* window = nullptr;
  // The volume wins when both sources are given; with neither, no window is made.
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
  // The section image's and stack's iso-surface entries.
  SetIsoSurfaceWindowMaker(&OpenIsoSurfaceWindow);
  gInstalled = true;
}

bool IsVolumeDisplayInstalled() { return gInstalled; }
