// Stand-ins for the lattice's drawing and mouse operations until the drawing
// files define them: each drawing file that defines one removes its line here.

#include "diffraction/TRecipLattice.h"

void TRecipLattice::Draw(QPainter&) {}
void TRecipLattice::Shift(short dh, short dv) { TObject::Shift(dh, dv); }
bool TRecipLattice::InObject(QPoint&) { return false; }
bool TRecipLattice::mousePressEvent(QMouseEvent*, int) { return false; }
bool TRecipLattice::mouseDoubleClickEvent(QMouseEvent*, int) { return true; }
bool TRecipLattice::mouseMoveEvent(QMouseEvent*, int) { return true; }
void TRecipLattice::mouseReleaseEvent(QMouseEvent*, int) {}
void TRecipLattice::wheelEvent(QWheelEvent*) {}
void TRecipLattice::SetWindow(QWidget* w) { TObject::SetWindow(w); }
void TRecipLattice::ChangeMagnification(double factor) { TObject::ChangeMagnification(factor); }
