#pragma once
// HOLZ lines of a convergent-beam pattern: inside the central disc, the lines
// along which the incident beam meets the Bragg condition of a reflection of a
// higher-order Laue zone, recorded in mHOLZLines for the mouse.

#include <QRect>

class QPainter;
class TLabelPlacer;
class TRecipLattice;

// Draws and records the lines; the rectangle is not used. Labels are placed
// through `labels` when given (shared with the other labels of the drawing).
void DrawHOLZLines(TRecipLattice& lattice, QPainter& painter, QRect& unused, TLabelPlacer* labels = nullptr);
