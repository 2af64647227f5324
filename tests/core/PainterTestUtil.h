#pragma once
// Small helpers for the pixel tests of the painter primitives: a white ARGB32
// canvas and the bounding box / count of the pixels that are not white.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace paintertest {

inline QImage Canvas(int w = 64, int h = 64) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::white);
  return img;
}

// Bounding box of the pixels that differ from white (x1, y1, x2, y2 inclusive).
inline QRect InkBox(const QImage& img) {
  int x1 = img.width(), y1 = img.height(), x2 = -1, y2 = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != qRgba(255, 255, 255, 255)) {
        x1 = std::min(x1, x); y1 = std::min(y1, y); x2 = std::max(x2, x); y2 = std::max(y2, y);
      }
  return x2 < 0 ? QRect() : QRect(QPoint(x1, y1), QPoint(x2, y2));
}

inline int CountColour(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == c) ++n;
  return n;
}

}  // namespace paintertest
