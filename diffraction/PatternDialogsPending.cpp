// Until the ring, convergent-beam and reciprocal-lattice dialogs exist their
// patterns answer Cancel: nothing opens and nothing changes.
#include "diffraction/PatternDialogs.h"

bool RunRingPatternOptions(TRecipLattice&, QWidget*) { return false; }
bool RunKCBEDPatternOptions(TRecipLattice&, QWidget*) { return false; }
bool RunReciprocalPatternOptions(TRecipLattice&, QWidget*, const QString&) { return false; }
