// A window that shows one picture, and the distance of two points.
#include "crystalwindow/TClipboardWindow.h"

#include <QPainter>
#include <cmath>

TClipboardWindow::TClipboardWindow(QImage* image, TCommander* commander) : TWindow(commander), picture(image) {
  if (picture) setGeometry(QRect(60, 60, picture->width(), picture->height()));
}

TClipboardWindow::~TClipboardWindow() { delete picture; }

// Draws unscaled from the top left corner; a null picture paints nothing.
void TClipboardWindow::paintEvent(QPaintEvent*) {
  if (!picture) return;
  QPainter painter(this);
  painter.drawImage(0, 0, *picture);
}

float distanceBetweenPoints(FPoint3D& a, FPoint3D& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  // The sum is narrowed to float before the root: differences 3, 4 and 0 give 25, then 5.
  const float sum = static_cast<float>(dx * dx + dy * dy + dz * dz);
  return sum == 0 ? 0.0f : std::sqrt(sum);
}
