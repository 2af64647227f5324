/*
 * Shows a colour as the whole face of a button and lets the user change it. A click runs
 * doClicked(), which passes an accepted colour through setColor() and then emits modified().
 * Calling setColor() directly emits nothing, so an owner can load a colour without causing an
 * edit.
 */
#include "app/TColorButton.h"

#include <QPainter>

#include "core/Colors.h"
#include "core/UserMessages.h"

TColorButton::TColorButton(QWidget* parent) : QToolButton(parent) {
  connect(this, &QToolButton::clicked, this, &TColorButton::doClicked);
}

TColorButton::TColorButton(const RGBColorF& color, QWidget* parent) : TColorButton(parent) {
  ConvertRGBColorToQColor(&color, &swatch);
}

TColorButton::TColorButton(const QColor& color, QWidget* parent) : TColorButton(parent) { swatch = color; }

void TColorButton::setColor(const RGBColorF& color) {
  QColor c;
  ConvertRGBColorToQColor(&color, &c);
  setColor(c);
}

void TColorButton::setColor(const QColor& color) {
  swatch = color;
  update();
}

RGBColorF TColorButton::rgbColor() const {
  RGBColorF c;
  ConvertQColorToRGBColor(&swatch, &c);
  return c;
}

void TColorButton::doClicked() {
  // The chooser works on a copy, so cancelling leaves the swatch as it was.
  QColor c = swatch;
  if (!ChooseColor(&c)) return;
  setColor(c);
  emit modified(c);
}

void TColorButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(rect(), swatch);
  QPen pen = painter.pen();
  pen.setColor(Qt::black);
  painter.setPen(pen);
  // Without this a brush could fill the frame and cover the swatch.
  painter.setBrush(Qt::NoBrush);
  // One pixel in, so the right and bottom edges of the frame stay on the widget.
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  // The outline reaches one pixel beyond the rectangle's size: on a 40 by 22 button a 39 by 21
  // frame touches all four edges.
  painter.drawRects(&frame, 1);
}
