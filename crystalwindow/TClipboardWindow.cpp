// A window that shows one picture, and the distance of two points.
#include "crystalwindow/TClipboardWindow.h"

#include <QPainter>
#include <cmath>

TClipboardWindow::TClipboardWindow(QImage* image, TCommander* commander) : TWindow(commander), picture(image) {}
TClipboardWindow::~TClipboardWindow() { delete picture; }
void TClipboardWindow::paintEvent(QPaintEvent*) {}
float distanceBetweenPoints(FPoint3D& a, FPoint3D& b) { return 0; }
