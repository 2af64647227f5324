#pragma once
// The randomiser's settings, shared by the crystal, cross-section and interface
// windows (their dialog fills gRandomizeData before each run).

#include <vector>

class T3DSelection;
class TSelectionVolume;

// The least distance kept between atoms of two elements (atomic numbers, in
// either order).
struct RandomizePairDistance {
  short first = 0, second = 0;
  float distance = 0;  // Angstrom
};

struct RandomizeData {
  float amplitude = 0.5f;        // Angstrom: displacement length (crystal), Gaussian sigma (others)
  float minimumDistance = 1.0f;  // Angstrom kept from the atoms handled before
  int maxAttempts = 20;
  bool useCommonDistance = true;  // false: the pair distances apply instead
  bool inside = true;            // move the atoms inside the selection (false: outside)
  // Used when useCommonDistance is false; pairs not listed keep no distance.
  std::vector<RandomizePairDistance> pairDistances;

  // The least distance between atoms of elements za and zb under the rule in
  // force (0: none).
  float DistanceBetween(int za, int zb) const;
  // The largest distance the rule can ask for.
  float LargestDistance() const;
};

extern RandomizeData gRandomizeData;

// The crystal library cannot see a 3D selection's class; the selection library
// installs the conversion to the volume interface it implements.
using TSelectionVolumeOf = TSelectionVolume* (*)(T3DSelection*);
void SetSelectionVolumeOf(TSelectionVolumeOf convert);
bool HasSelectionVolumeOf();
TSelectionVolume* SelectionVolumeOf(T3DSelection* selection);
