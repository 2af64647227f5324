#pragma once
// A lattice's pattern rendered into a new 768 x 768 float image instead of
// painted: spots and discs as summed strengths, rings as anti-aliased circles,
// Kikuchi lines as faint bright lines and HOLZ lines darkening the discs.

class TImage;
class TRecipLattice;

// The side of the pattern image; the pattern centre is its middle pixel.
inline constexpr int kPatternImageSize = 768;

// A new image owned by the caller; null when the lattice is not defined. The
// rendering records positions, radii and strengths in the table as the painting
// does, and leaves spot and ring lattices centred on the image centre.
TImage* CreateImage(TRecipLattice& lattice);
