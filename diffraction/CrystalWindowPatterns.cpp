// The crystal window's pattern commands: lattice, orientation, microscope,
// options, window.
#include "diffraction/CrystalWindowPatterns.h"

#include <QString>

#include "crystal/TCrystal.h"
#include "crystal/TMicroscope.h"
#include "diffraction/TRecipLattice.h"

std::unique_ptr<TRecipLattice> MakeCrystalPatternLattice(TCrystal* copy, int kind) {
  std::unique_ptr<TCrystal> owned(copy);
  if (!owned || (kind != kSADPattern && kind != kRingPattern && kind != kKCBEDPattern)) return nullptr;
  const auto type = static_cast<DiffractionPatternType>(kind);
  auto lattice = std::make_unique<TRecipLattice>(owned.release(), type, true);
  if (type == kKCBEDPattern) {
    lattice->mDrawKikuchiLines = true;
    lattice->mIndexDiffractionSpots = true;
  }
  if (type != kRingPattern) lattice->SetSpotPatternZoneAxis(TVector(0, 0, 1, 0));
  // Every kind sees the crystal at its own microscope's voltage; a copy made
  // from the structure file carries the file's microscope.
  lattice->SetMicroscope(&lattice->mCrystal->Microscope());
  return lattice;
}

bool OpenCrystalDiffractionPattern(TCrystal* copy, int kind, QWidget* parent, const QString& title) {
  std::unique_ptr<TRecipLattice> lattice = MakeCrystalPatternLattice(copy, kind);
  if (!lattice) return false;
  TDiffractionDialogs* dialogs = GetDiffractionDialogs();
  if (!dialogs) return false;
  // Cancelled: no window; the lattice goes with its copy.
  if (!dialogs->EditPattern(*lattice, parent)) return false;
  lattice->SetName(title);
  dialogs->DisplayPattern(lattice.release());
  return true;
}
