#pragma once
// Opens a builder's crystal the way every builder does: a document window with
// a black ground, shown and listed in the Windows menu.

class TCrystal;
class TWindow;

// Takes the crystal; returns the shown window (null when no window could be made).
TWindow* OpenBuiltCrystal(TCrystal* crystal);
