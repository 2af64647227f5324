#pragma once
// TFrame: a small framed panel: filled with its fill colour and outlined with its
// frame colour and width.

#include <QFrame>

#include "core/Colors.h"

class TFrame : public QFrame {
  Q_OBJECT

 public:
  RGBColorF fillColor = RGBColorF{65535, 65535, 65535};
  RGBColorF frameColor = RGBColorF{0, 0, 0};
  bool fillFlag = true;
  bool frameFlag = true;
  float framePenWidth = 2.0f;  // QFrame::frameWidth() is the toolkit's own

  explicit TFrame(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};
