/*
 * Installs the four groups of dialog answers with one call.
 */
#include "dialogs/CrystalDialogs.h"

void InstallCrystalDialogs() {
  InstallCellDialogs();
  InstallPickerDialogs();
  InstallViewDialogs();
  InstallStructureDialogs();
}
