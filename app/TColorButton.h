#pragma once
// TColorButton: a tool button that paints a colour swatch. A click asks for
// a colour through the message seam (ChooseColor); a chosen colour becomes the
// swatch and is sent with modified(QColor).

#include <QColor>
#include <QToolButton>

#include "core/RGBColor.h"

class TColorButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TColorButton(QWidget* parent = nullptr);
  void setColor(const RGBColorF& color);
  void setColor(const QColor& color);
  QColor color() const { return swatch; }

 signals:
  void modified(QColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void chooseColor();

 private:
  QColor swatch{Qt::black};
};
