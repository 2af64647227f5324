#include "dialogs/CrystalDialogs.h"

void InstallPickerDialogs() {}
