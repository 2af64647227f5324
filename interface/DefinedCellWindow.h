#pragma once
// The window that shows the crystal made from a unit cell defined on a
// cross-section or an interface: a crystal window with a white background,
// titled with the crystal's name and listed in the Windows menu (an advanced
// crystal window for an interface's cell). The crystal windows sit above this
// library; the program installs the maker.

class TCrystal;

// Shows the crystal in a new window, which owns it from then on; false when no
// window was made (the caller keeps the crystal).
typedef bool (*TDefinedCellWindowMaker)(TCrystal* crystal, bool advanced);
void SetDefinedCellWindowMaker(TDefinedCellWindowMaker maker);
bool HasDefinedCellWindowMaker();
// Without an installed maker the crystal's own displayer is asked.
bool ShowDefinedCellCrystal(TCrystal* crystal, bool advanced);
