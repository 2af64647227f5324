#include "app/TColorButton.h"

#include <QPainter>

#include "core/Colors.h"
#include "core/UserMessages.h"

TColorButton::TColorButton(QWidget* parent) : QToolButton(parent) {
  connect(this, &QToolButton::clicked, this, &TColorButton::chooseColor);
}

void TColorButton::setColor(const RGBColorF& color) {
  QColor c;
  ConvertRGBColorToQColor(&color, &c);
  setColor(c);
}

void TColorButton::setColor(const QColor& color) {
  swatch = color;
  update();
}

void TColorButton::chooseColor() {
  QColor c = swatch;
  if (!ChooseColor(&c)) return;
  setColor(c);
  emit modified(c);
}

void TColorButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(rect().adjusted(4, 4, -4, -4), swatch);
}
