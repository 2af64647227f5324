/*
 * Passes a built crystal to the display and deletes it on refusal.
 */
#include "builders/BuilderWindows.h"

#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewHooks.h"

void OpenBuiltCrystal(TCrystal* crystal) {
  if (!DisplayCrystal(crystal)) delete crystal;
}
