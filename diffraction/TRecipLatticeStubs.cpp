// Stand-ins for the lattice's drawing and mouse operations until the drawing
// files define them: each drawing file that defines one removes its line here.

#include "diffraction/TRecipLattice.h"

