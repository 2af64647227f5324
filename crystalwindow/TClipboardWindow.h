#pragma once
// A document window that shows one picture at its natural size.

#include <QImage>

#include "app/TWindow.h"
#include "core/Geometry.h"

class TClipboardWindow : public TWindow {
  Q_OBJECT

 public:
  // Takes the image; the window is placed at (60, 60) with the image's size.
  TClipboardWindow(QImage* image, TCommander* commander);
  ~TClipboardWindow() override;
  const QImage* image() const { return picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage* picture;
};

// Euclidean distance; the sum of squares is formed in double precision.
float distanceBetweenPoints(FPoint3D& a, FPoint3D& b);
