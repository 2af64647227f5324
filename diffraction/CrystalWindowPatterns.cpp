// The crystal window's pattern commands: lattice, orientation, options, window.
#include "diffraction/CrystalWindowPatterns.h"

#include <QString>
#include <memory>

#include "crystal/TMicroscope.h"
#include "diffraction/TRecipLattice.h"

bool OpenCrystalDiffractionPattern(TCrystal* copy, int kind, QWidget* parent, const QString& title) {
  if (!copy) return false;
  const auto type = static_cast<DiffractionPatternType>(kind);
  auto lattice = std::make_unique<TRecipLattice>(copy, type, true);
  if (type == kKCBEDPattern) {
    lattice->mDrawKikuchiLines = true;
    lattice->mIndexDiffractionSpots = true;
  }
  if (type != kRingPattern) {
    TMicroscope microscope;
    lattice->SetSpotPatternZoneAxis(TVector(0, 0, 1, 0));
    lattice->SetMicroscope(&microscope);
  }
  TDiffractionDialogs* dialogs = GetDiffractionDialogs();
  if (!dialogs) return false;
  dialogs->EditPattern(*lattice, parent);
  lattice->SetName(title);
  dialogs->DisplayPattern(lattice.release());
  return true;
}
