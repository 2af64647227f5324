#pragma once
// The crystal window's diffraction commands on this library: the lattice of a
// pattern, and the pattern's dialog and window.

#include <memory>

class QString;
class QWidget;
class TCrystal;
class TRecipLattice;

// The lattice the pattern command of `kind` (0 spot, 1 ring, 2 convergent-beam)
// shows for `copy`, which the lattice owns from here on: it takes the crystal's
// own microscope (wavelength, voltage, convergence), spot and CBED patterns
// look down [001], CBED draws Kikuchi lines and indexes its spots. No dialog,
// no window. Null (and the copy deleted) for a null copy or another kind.
std::unique_ptr<TRecipLattice> MakeCrystalPatternLattice(TCrystal* copy, int kind);

// Builds the pattern with MakeCrystalPatternLattice, runs its options dialog
// over `parent`, then opens it in its window titled `title`. Without the
// pattern windows installed, or when the dialog is cancelled, nothing opens,
// the lattice and the copy are deleted and the answer is false.
bool OpenCrystalDiffractionPattern(TCrystal* copy, int kind, QWidget* parent, const QString& title);
