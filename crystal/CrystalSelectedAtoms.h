#pragma once
// The atoms a user selected on screen (Select Visible Atoms, picks), without a
// selection volume: how many there are, and cutting them from the cell.

class TCrystal;

// The screen atoms in the selected state.
int SelectedScreenAtomCount(const TCrystal& crystal);
// Cuts the selected screen atoms from the cell as TCrystal::CutAtoms does with
// a volume (their records left with a negative occupancy, their copies on the
// window's atom clipboard) and deselects them; returns how many were cut.
int CutSelectedAtoms(TCrystal& crystal);
