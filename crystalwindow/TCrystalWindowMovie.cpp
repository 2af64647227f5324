// Rotation animation and movie recording of the crystal window.
#include "crystalwindow/TCrystalWindow.h"

void TCrystalWindow::startAnimating(TypeRotAxis) {}
void TCrystalWindow::stopAnimating() {}
void TCrystalWindow::animate() {}
void TCrystalWindow::doCommandCreateMovie() {}
void TCrystalWindow::startRecording(QString) {}
void TCrystalWindow::recordNextVideoFrame() {}
void TCrystalWindow::stopRecording() {}
void TCrystalWindow::doMovieUpdate(int) {}
