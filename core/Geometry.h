#pragma once
// Plain 2D and 3D geometry records, copied by value:
//   TRect    integer rectangle left, top, right, bottom (laid out like QRect x1, y1, x2, y2)
//   FRect    double rectangle in the order top, left, bottom, right
//   TPoint   two doubles (despite its name), FPoint two doubles
//   FPoint3D three doubles; == within 1e-5 per coordinate
// TVector and CVector are in core/TVector.h.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cstdint>

#include "core/Numerics.h"

struct FRect;
struct TVector;
struct CVector;

struct TRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;

  TRect() = default;
  TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
  TRect(const QRect& r) : left(r.left()), top(r.top()), right(r.right()), bottom(r.bottom()) {}
  TRect(const QRectF& r)
      : left(inear(r.x())), top(inear(r.y())), right(inear(r.x() + r.width())), bottom(inear(r.y() + r.height())) {}
  TRect(const FRect& r);

  TRect& operator=(const QRect& r) { return *this = TRect(r); }
  TRect& operator=(const QRectF& r) { return *this = TRect(r); }
  TRect& operator=(const FRect& r);

  // The same four values as a QRect (x1, y1, x2, y2).
  QRect toQRect() const { return QRect(QPoint(left, top), QPoint(right, bottom)); }
  bool operator==(const TRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const TRect& o) const { return !(*this == o); }
};

struct FRect {
  double top = 0, left = 0, bottom = 0, right = 0;  // note the order

  FRect() = default;
  FRect(const QRect& r) : top(r.top()), left(r.left()), bottom(r.bottom()), right(r.right()) {}
  FRect(const QRectF& r) : top(r.y()), left(r.x()), bottom(r.y() + r.height()), right(r.x() + r.width()) {}

  FRect& operator=(const QRect& r) { return *this = FRect(r); }
  FRect& operator=(const QRectF& r) { return *this = FRect(r); }
  FRect& operator=(const TRect& r) {
    top = r.top; left = r.left; bottom = r.bottom; right = r.right;
    return *this;
  }
};

inline TRect::TRect(const FRect& r)
    : left(inear(r.left)), top(inear(r.top)), right(inear(r.right)), bottom(inear(r.bottom)) {}
inline TRect& TRect::operator=(const FRect& r) { return *this = TRect(r); }

struct FPoint {
  double x = 0, y = 0;

  FPoint() = default;
  FPoint(double px, double py) : x(px), y(py) {}
  FPoint(const QPoint& p) : x(p.x()), y(p.y()) {}
  FPoint(const QPointF& p) : x(p.x()), y(p.y()) {}
  QPointF toQPointF() const { return QPointF(x, y); }
};

struct TPoint {
  double x = 0, y = 0;

  TPoint() = default;
  TPoint(double px, double py) : x(px), y(py) {}
  TPoint(const QPoint& p) : x(p.x()), y(p.y()) {}
  TPoint(const QPointF& p) : x(p.x()), y(p.y()) {}
  TPoint& operator=(const QPoint& p) { x = p.x(); y = p.y(); return *this; }
  TPoint& operator=(const QPointF& p) { x = p.x(); y = p.y(); return *this; }
  TPoint& operator=(const FPoint& p) { x = p.x; y = p.y; return *this; }
  TPoint& operator=(double v) { x = v; y = v; return *this; }
};

struct FPoint3D {
  double x = 0, y = 0, z = 0;

  FPoint3D() = default;
  FPoint3D(double px, double py, double pz) : x(px), y(py), z(pz) {}
  FPoint3D(const TVector& v);  // drops the fourth index

  FPoint3D& operator=(const TVector& v);
  FPoint3D& operator+=(const TVector& v);
  FPoint3D& operator-=(const TVector& v);
  FPoint3D& operator=(const CVector& v);
  FPoint3D& operator+=(const CVector& v);
  FPoint3D& operator-=(const CVector& v);
  FPoint3D operator+(const CVector& v) const;
  FPoint3D operator-(const CVector& v) const;

  // Every coordinate within 1e-5 (absolute).
  bool operator==(const FPoint3D& o) const;
  bool operator!=(const FPoint3D& o) const { return !(*this == o); }
};
