// Placeholders for the graph window's commands and text export until their
// own file replaces this one.
#include <QContextMenuEvent>

#include "imagewindow/TGraphWindow.h"

void TGraphWindow::doCommandSave() {}
void TGraphWindow::doCommandPaste() {}
void TGraphWindow::doCommandSaveAs() {}
void TGraphWindow::doCommandCopy() {}
void TGraphWindow::doFFT() {}
void TGraphWindow::doInverseFFT() {}
void TGraphWindow::doInvert() {}
void TGraphWindow::doPowerSpectrum() {}
void TGraphWindow::on_actionFileMenuAboutToShow() { TWindow::on_actionFileMenuAboutToShow(); }
bool TGraphWindow::Save(QString&) { return false; }
bool TGraphWindow::SaveContent(QString&) { return true; }
void TGraphWindow::contextMenuEvent(QContextMenuEvent*) {}
