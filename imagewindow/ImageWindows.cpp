#include "imagewindow/ImageWindows.h"

#include "imagewindow/ImageDialogs.h"

void InstallImageWindows() { InstallImageDialogs(); }
