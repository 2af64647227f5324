/*
 * Shows a colour inside a normal tool button face and opens the colour chooser on a click. Only a
 * colour accepted there emits modified(); setColor() just repaints.
 */
#include "app/TColorSwatchButton.h"

#include <QPainter>

#include "core/Colors.h"
#include "core/UserMessages.h"

TColorSwatchButton::TColorSwatchButton(QWidget* parent) : QToolButton(parent) {
  connect(this, &QToolButton::clicked, this, &TColorSwatchButton::chooseColor);
}

void TColorSwatchButton::setColor(const RGBColorF& color) {
  QColor c;
  ConvertRGBColorToQColor(&color, &c);
  setColor(c);
}

void TColorSwatchButton::setColor(const QColor& color) {
  swatch = color;
  update();
}

void TColorSwatchButton::chooseColor() {
  QColor c = swatch;
  if (!ChooseColor(&c)) return;
  setColor(c);
  emit modified(c);
}

void TColorSwatchButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  QPainter painter(this);
  // The 4 pixel margin keeps the button's own face visible: a 40 by 22 button gets a 32 by 14
  // swatch.
  painter.fillRect(rect().adjusted(4, 4, -4, -4), swatch);
}
