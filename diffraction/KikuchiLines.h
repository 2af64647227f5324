#pragma once
// Kikuchi lines of a lattice's pattern: for every reflection near the Ewald
// sphere, the perpendicular bisector of its projected g cut to the g-max circle,
// recorded in mKikuchiLines for the mouse. The pair from g and -g lies |g| apart.

#include <QRect>

class QPainter;
class TRecipLattice;

// Draws and records the lines; the rectangle is not used.
void DrawKikuchiLines(TRecipLattice& lattice, QPainter& painter, QRect& unused);
