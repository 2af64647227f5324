// Select all, background colour and image, randomize and save the window as an image.
#include "crystalwindow/TCrystalWindow.h"

void TCrystalWindow::doCommandSelectAll() {}
void TCrystalWindow::doCommandCustomBackground() {}
void TCrystalWindow::doCommandLoadBackgroundImage() {}
void TCrystalWindow::doCommandRemoveBackgroundImage() {}
void TCrystalWindow::doCommandRandomizeAtoms() {}
void TCrystalWindow::doCommandSaveScreen() {}
