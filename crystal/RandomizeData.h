#pragma once
// The randomiser's settings, shared by the crystal, cross-section and interface
// windows (their dialog fills gRandomizeData before each run).

class T3DSelection;
class TSelectionVolume;

struct RandomizeData {
  float amplitude = 0.5f;        // Angstrom: displacement length (crystal), Gaussian sigma (others)
  float minimumDistance = 1.0f;  // Angstrom kept from the atoms handled before
  int maxAttempts = 20;
  bool inside = true;            // move the atoms inside the selection (false: outside)
};

extern RandomizeData gRandomizeData;

// The crystal library cannot see a 3D selection's class; the selection library
// installs the conversion to the volume interface it implements.
using TSelectionVolumeOf = TSelectionVolume* (*)(T3DSelection*);
void SetSelectionVolumeOf(TSelectionVolumeOf convert);
bool HasSelectionVolumeOf();
TSelectionVolume* SelectionVolumeOf(T3DSelection* selection);
