#pragma once
// The reciprocal lattice that a crystal's view draws beside (or instead of) its
// atoms. The crystal library cannot see TRecipLattice; the program installs the
// maker here once at start-up.

class TCrystal;
class TRecipLattice;

// Makes crystals' lattice views spot-pattern lattices of this library.
void InstallCrystalLatticeMaker();
// Lattices open their windows and option dialogs through this library's
// diffraction window and dialogs.
void InstallDiffractionWindows();
// The lattice behind a crystal's lattice view; null when it has none.
TRecipLattice* CrystalRecipLattice(TCrystal* crystal);
