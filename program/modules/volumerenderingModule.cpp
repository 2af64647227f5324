// Volume rendering of 3D images and stacks and the images' surface plots (Qt
// Data Visualization): the makers the volume windows' and Image menus call.
#include "volumedisplay/SurfacePlot.h"
#include "volumedisplay/VolumeRendering.h"

extern "C" __attribute__((visibility("default"))) void QuarvelInstallModule() {
  InstallVolumeRendering();
  InstallSurfacePlot();
}
