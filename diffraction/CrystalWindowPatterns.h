#pragma once
// The crystal window's diffraction commands on this library: app/main.cpp
// installs OpenCrystalDiffractionPattern as the window's pattern hook.

class QString;
class QWidget;
class TCrystal;

// Builds the pattern of `kind` (0 spot, 1 ring, 2 convergent-beam) on `copy`,
// which the lattice owns from here on: spot and CBED patterns look down [001]
// with the default microscope, CBED draws Kikuchi lines and indexes its spots.
// The pattern's options dialog runs over `parent`, then the pattern opens in its
// window titled `title`. Without the pattern windows installed nothing opens,
// the lattice and the copy are deleted and the answer is false.
bool OpenCrystalDiffractionPattern(TCrystal* copy, int kind, QWidget* parent, const QString& title);
