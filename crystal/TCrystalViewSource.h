#pragma once
// The interface and the cross-section (interface/) as the crystal sees them when
// it is cut out of their views: crystal objects whose screen atoms carry view
// positions in Angstrom and name their records in viewAtoms by viewIndex, and
// which say what kind they are, since the two kinds are cut with different
// margins and wrapping.

#include "crystal/TCrystalObject.h"

class TCrystalViewSource : public TCrystalObject {
 public:
  enum SourceKind { kInterfaceView, kCrossSectionView };

  TCrystalViewSource() = default;
  virtual SourceKind ViewSourceKind() const = 0;
};
