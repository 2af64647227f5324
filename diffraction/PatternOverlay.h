#pragma once
// Double diffraction over a painted spot pattern: a beam diffracted by a drawn
// reflection p of this lattice and again by a drawn reflection q of the other
// lattice lands at p + q. Both lattices must have been painted just before.

class QPainter;
class TRecipLattice;

// Paints the double-diffraction spots of `lattice` with `other` (which may be
// the lattice itself); combinations weaker than 10^-sensitivity are left out.
void DrawDoubleDiffraction(QPainter& painter, TRecipLattice& lattice, TRecipLattice* other, float sensitivity);
