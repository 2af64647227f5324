// Storage of the crystal window's hooks into the libraries above it.
#include "crystalwindow/CrystalWindowHooks.h"

TCrystalWindowHooks& CrystalWindowHooks() {
  static TCrystalWindowHooks hooks;
  return hooks;
}

// Assigning a default-built table empties the hooks in place, so references from
// CrystalWindowHooks() stay valid.
void ResetCrystalWindowHooks() { CrystalWindowHooks() = TCrystalWindowHooks(); }

// Replaces the maker installed before; an empty function uninstalls it. The two setters below work
// the same way.
void SetBrillouinZoneMaker(std::function<TShape*(TCrystal*)> maker) {
  CrystalWindowHooks().brillouinZone = std::move(maker);
}

void SetOctahedralShapeMaker(std::function<TShape*(float)> maker) {
  CrystalWindowHooks().octahedralShape = std::move(maker);
}

void SetDiffractionPatternMaker(std::function<bool(TCrystal*, TCrystalPatternKind, QWidget*, const QString&)> maker) {
  CrystalWindowHooks().patternMaker = std::move(maker);
}
