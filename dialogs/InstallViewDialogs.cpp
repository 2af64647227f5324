/*
 * Defines the view group's installer, whose empty body registers nothing.
 */
#include "dialogs/CrystalDialogs.h"

void InstallViewDialogs() {}
