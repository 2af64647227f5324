#include "image/TImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
ImageDisplayHook gImageDisplayHook = nullptr;
}

void SetImageDisplayHook(ImageDisplayHook hook) { gImageDisplayHook = hook; }
ImageDisplayHook GetImageDisplayHook() { return gImageDisplayHook; }

TImage::TImage(int w, int h, const void* data, float angle, ImageDataType type) {
  if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide)
    throw std::invalid_argument("image size out of range");
  if (type != kImageFloat) throw std::invalid_argument("unsupported image pixel type");
  objectType = FourCC("imag");
  width = static_cast<int16_t>(w);
  height = static_cast<int16_t>(h);
  axisAngle = angle;
  pixels.assign(size_t(w) * size_t(h), 0.0f);
  if (data && !pixels.empty()) std::memcpy(pixels.data(), data, pixels.size() * sizeof(float));
  bounds = TRect(0, 0, w, h);
  Update(true);
}

TImage::TImage(const TImage* source, const TRect* part) : TObject(*source) {
  objectType = FourCC("imag");
  unitKind = source->unitKind;
  calibrationScale = source->calibrationScale;
  axisAngle = source->axisAngle;
  name = source->name;
  int l = 0, t = 0, r = source->width, b = source->height;
  if (part) {
    l = std::clamp(part->left, 0, int(source->width));
    t = std::clamp(part->top, 0, int(source->height));
    r = std::clamp(part->right, l, int(source->width));
    b = std::clamp(part->bottom, t, int(source->height));
  }
  width = static_cast<int16_t>(r - l);
  height = static_cast<int16_t>(b - t);
  pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    std::copy_n(&source->pixels[size_t(y + t) * size_t(source->width) + size_t(l)], width,
                &pixels[size_t(y) * size_t(width)]);
  if (part) bounds = TRect(0, 0, width, height);
  Update(true);
}

void TImage::Update(bool rescale) {
  if (rescale || shownHigh <= shownLow) {
    if (pixels.empty()) {
      shownLow = shownHigh = 0.0f;
    } else {
      auto [lo, hi] = std::minmax_element(pixels.begin(), pixels.end());
      shownLow = *lo, shownHigh = *hi;
    }
  }
  picture = QImage(width, height, QImage::Format_Grayscale8);
  const float range = shownHigh - shownLow;
  for (int y = 0; y < height; ++y) {
    uchar* line = picture.scanLine(y);
    for (int x = 0; x < width; ++x) {
      float v = range > 0.0f ? (Pixel(x, y) - shownLow) / range : 0.5f;
      line[x] = static_cast<uchar>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  }
}

void TImage::Draw(QPainter& p) {
  TRect source(0, 0, width, height);
  Draw(p, source, bounds, false);
}

void TImage::Draw(QPainter& p, TRect& source, TRect& destination, bool smooth) {
  if (picture.isNull()) return;
  QRectF to(destination.left, destination.top, destination.right - destination.left,
            destination.bottom - destination.top);
  QRectF from(source.left, source.top, source.right - source.left, source.bottom - source.top);
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  p.drawImage(to, picture, from);
  p.restore();
}

bool TImage::InObject(QPoint& p) {
  dragPoint = p;
  return p.x() >= bounds.left && p.x() < bounds.right && p.y() >= bounds.top && p.y() < bounds.bottom;
}

bool TImage::mouseMoveEvent(QMouseEvent* e, int tool) {
  if (tool != 0 && tool != 18) return false;
  QPoint at = e->position().toPoint();
  QPoint d = at - dragPoint;
  dragPoint = at;
  Shift(static_cast<short>(d.x()), static_cast<short>(d.y()));
  return true;
}

bool TImage::Display(QWidget* w, TRect* part) {
  return gImageDisplayHook ? gImageDisplayHook(this, w, part) : false;
}

void TImage::SetName(const char* n) { name = QString::fromUtf8(n ? n : ""); }

void TImage::SetName(const QString& n) {
  name = n;
  if (window) window->setWindowTitle(n);
}
