#pragma once
// TColorButton: a tool button whose face is a colour swatch (red until the
// owner loads its colour). A click asks for a colour through the message seam
// (ChooseColor); a chosen colour becomes the swatch and is sent with
// modified(QColor). A cancelled chooser sends nothing, so listeners never take
// an unchanged colour for an edit.

#include <QColor>
#include <QToolButton>

#include "core/RGBColor.h"

class TColorButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TColorButton(QWidget* parent = nullptr);
  TColorButton(const RGBColorF& color, QWidget* parent);
  TColorButton(const QColor& color, QWidget* parent);

  void setColor(const RGBColorF& color);
  void setColor(const QColor& color);
  QColor color() const { return swatch; }
  // The swatch on the 0..65535 scale, as the models keep their colours.
  RGBColorF rgbColor() const;

 signals:
  void modified(QColor color);

 public slots:
  void doClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor swatch{Qt::red};
};
