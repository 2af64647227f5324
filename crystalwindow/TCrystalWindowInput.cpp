// Mouse, keys, wheel and resize of the crystal window.
#include "crystalwindow/TCrystalWindow.h"

void TCrystalWindow::mousePressEvent(QMouseEvent* event) { TWindow::mousePressEvent(event); }
void TCrystalWindow::mouseDoubleClickEvent(QMouseEvent* event) { TWindow::mouseDoubleClickEvent(event); }
void TCrystalWindow::mouseMoveEvent(QMouseEvent* event) { TWindow::mouseMoveEvent(event); }
void TCrystalWindow::wheelEvent(QWheelEvent* event) { TWindow::wheelEvent(event); }
void TCrystalWindow::keyPressEvent(QKeyEvent* event) { TWindow::keyPressEvent(event); }
void TCrystalWindow::keyReleaseEvent(QKeyEvent* event) { TWindow::keyReleaseEvent(event); }
void TCrystalWindow::resizeEvent(QResizeEvent* event) { TWindow::resizeEvent(event); }
bool TCrystalWindow::ShiftKeyDown() { return shiftDown; }
bool TCrystalWindow::OptionKeyDown() { return optionDown; }
bool TCrystalWindow::ControlKeyDown() { return controlDown; }
void TCrystalWindow::doCommandScaleBackgroundImage() {}
void TCrystalWindow::doCommandDimAtomsInSelection() {}
void TCrystalWindow::doCommandDimAtomsNotInSelection() {}
void TCrystalWindow::doCommandDrawAtomsInSelection() {}
void TCrystalWindow::doCommandDrawAtomsNotInSelection() {}
void TCrystalWindow::doCommandCreateTagGroup() {}
void TCrystalWindow::PointerPress(QMouseEvent*, QPoint&) {}
bool TCrystalWindow::PickDnaGroup(QPoint&, bool) { return false; }
void TCrystalWindow::PlanePress(QPoint&, bool) {}
void TCrystalWindow::FinishPlane() {}
void TCrystalWindow::SetZoomCursor(bool) {}
