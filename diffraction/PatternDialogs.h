#pragma once
// The pattern option dialogs, modal over parent; true on OK.
#include <QString>
class QWidget;
class TRecipLattice;
bool RunSADPatternOptions(TRecipLattice& lattice, QWidget* parent);
bool RunRingPatternOptions(TRecipLattice& lattice, QWidget* parent);
bool RunKCBEDPatternOptions(TRecipLattice& lattice, QWidget* parent);
bool RunReciprocalPatternOptions(TRecipLattice& lattice, QWidget* parent, const QString& title);
