#pragma once
// Opens a builder's crystal the way every builder does: a crystal window with a
// black ground, shown and listed in the Windows menu.

class TCrystal;

// Takes the crystal: it opens in its window, or is deleted when the program has
// no crystal windows.
void OpenBuiltCrystal(TCrystal* crystal);
