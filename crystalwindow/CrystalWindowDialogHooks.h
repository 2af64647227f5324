#pragma once
// The rest of what the crystal window's display commands and context menu need
// from the libraries above crystalwindow/ (dialogs/, diffraction/, interface
// windows), beside CrystalWindowHooks.h: the bonds dialog and site browser that
// the crystal opens through its window, the reciprocal lattice's options
// dialog, the new cross-section, and opening pasted documents. Each is
// installed by its library; a missing hook leaves the command's own part only.

#include <QString>
#include <functional>

#include "core/TVector.h"

class QWidget;
class TCrystal;
class TCrystalObject;
class TObject;

// The cross-section that "New Cross-Section..." asks for, filled from the crystal.
struct TCrossSectionRequest {
  TCrystal* sourceCrystal = nullptr;  // not owned
  TVector zoneAxis{0, 0, 1, 0};
  float width = 50.0f, height = 50.0f;  // Angstrom
  float specifiedDepth = 10.0f, integralDepth = 10.0f;
  float repeatLength = 0;    // length of the zone axis in real space
  bool useIntegralDepth = true;
  bool useFixedDepth = false;
  int numberOfRepeats = 1;
  float repeatDistance = 0;  // the same length again
  bool hkl = false;
};

struct TCrystalWindowDialogHooks {
  // Modeless windows the crystal keeps (owned through the crystal's pointers).
  std::function<QWidget*(TCrystalObject* object, QWidget* parent)> bondsDialog;
  std::function<QWidget*(TCrystalObject* object, QWidget* parent)> siteBrowser;
  // Runs the options dialog of the crystal's reciprocal lattice.
  std::function<void(TCrystal* crystal, QWidget* parent)> reciprocalLatticeOptions;
  // Edits the request modally; true when accepted.
  std::function<bool(TCrossSectionRequest& request, QWidget* parent)> crossSectionDialog;
  // Builds the cross-section of the crystal and shows it in a window with the title.
  std::function<void(TCrystal* crystal, const TCrossSectionRequest& request, const QString& title)> openCrossSection;
  // Opens a copy of a clipboard cross-section, interface or diffraction
  // pattern in a window of its kind.
  std::function<void(TObject* clipObject)> openPastedDocument;
};

TCrystalWindowDialogHooks& CrystalWindowDialogHooks();
void ResetCrystalWindowDialogHooks();
