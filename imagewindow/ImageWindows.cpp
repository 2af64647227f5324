#include "imagewindow/ImageWindows.h"

void InstallImageWindows() {}
