/*
 * Paints a panel from its own colours and flags, the fill first so that it cannot cover the
 * outline.
 */
#include "core/TFrame.h"

#include <QPainter>

#include "core/Painter.h"

TFrame::TFrame(QWidget* parent) : QFrame(parent, Qt::WindowFlags()) {}

void TFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect r(QPoint(0, 0), QPoint(width() - 1, height() - 1));
  if (fillFlag) ::paintRect(painter, r, &fillColor);
  if (frameFlag) ::frameRect(painter, r, &frameColor, framePenWidth);
}
