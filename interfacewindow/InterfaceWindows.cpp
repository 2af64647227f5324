#include "interfacewindow/InterfaceWindows.h"

void InstallInterfaceWindows() {}
