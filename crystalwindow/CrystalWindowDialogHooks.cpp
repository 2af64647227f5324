/*
 * Builds the hook table empty on first use and shares it.
 */
#include "crystalwindow/CrystalWindowDialogHooks.h"

TCrystalWindowDialogHooks& CrystalWindowDialogHooks() {
  static TCrystalWindowDialogHooks hooks;
  return hooks;
}
