/*
 * Sends the crystal's stored info text to the status line.
 */
#include "formats/TCrystalInfo.h"

#include "core/UserMessages.h"

void TCrystalInfo::Show() { WriteStatus(text); }
