// Volume rendering of 3D images and stacks (Qt Data Visualization): the maker
// the volume windows' menus call.
#include "volumedisplay/VolumeRendering.h"

extern "C" __attribute__((visibility("default"))) void QuarvelInstallModule() { InstallVolumeRendering(); }
