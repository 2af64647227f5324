#pragma once
// The coordinate conversions that document windows and drawing areas offer to
// drawable objects; core reaches them only through this interface.
//
// Defaults (the window base's rules): screen = object x magnification + origin,
// object = (screen - origin) / magnification; the rounding of each overload is
// noted at it. ObjectToScreen(FPoint3D) returns the point unchanged. A class that
// overrides some overloads should say `using TCoordinateMapper::ObjectToScreen;`
// (and so on) to keep the others visible. A class supplies MapperOrigin and
// MapperMagnification, or overrides the conversions themselves.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include "core/Geometry.h"

class TCoordinateMapper {
 public:
  virtual ~TCoordinateMapper() = default;

  virtual QPointF MapperOrigin() { return QPointF(0, 0); }
  virtual double MapperMagnification() { return 1.0; }
  // True for a drawing area, the widget objects inside a window draw into.
  virtual bool IsDrawingArea() const { return false; }

  // QPoint, QPointF and TRect: rounded with inear.
  virtual void ScreenToObject(QPoint& p) { p = QPoint(ScreenToObjectX(p.x()), ScreenToObjectY(p.y())); }
  virtual void ObjectToScreen(QPoint& p) { p = QPoint(ObjectToScreenX(p.x()), ObjectToScreenY(p.y())); }
  virtual void ScreenToObject(QPointF& p) {
    p = QPointF(inear(ScreenToObjectX(p.x())), inear(ScreenToObjectY(p.y())));
  }
  virtual void ObjectToScreen(QPointF& p) {
    p = QPointF(inear(ObjectToScreenX(p.x())), inear(ObjectToScreenY(p.y())));
  }
  virtual void ScreenToObject(TRect& r) {
    r = TRect(inear(ScreenToObjectX(double(r.left))), inear(ScreenToObjectY(double(r.top))),
              inear(ScreenToObjectX(double(r.right))), inear(ScreenToObjectY(double(r.bottom))));
  }
  virtual void ObjectToScreen(TRect& r) {
    r = TRect(inear(ObjectToScreenX(double(r.left))), inear(ObjectToScreenY(double(r.top))),
              inear(ObjectToScreenX(double(r.right))), inear(ObjectToScreenY(double(r.bottom))));
  }
  // QRect: the corners (left, top) and (right, bottom) converted and truncated toward zero.
  virtual void ScreenToObject(QRect& r) {
    r = QRect(QPoint(int(ScreenToObjectX(double(r.left()))), int(ScreenToObjectY(double(r.top())))),
              QPoint(int(ScreenToObjectX(double(r.right()))), int(ScreenToObjectY(double(r.bottom())))));
  }
  virtual void ObjectToScreen(QRect& r) {
    r = QRect(QPoint(int(ObjectToScreenX(double(r.left()))), int(ObjectToScreenY(double(r.top())))),
              QPoint(int(ObjectToScreenX(double(r.right()))), int(ObjectToScreenY(double(r.bottom())))));
  }
  // QRectF: both corners converted; the size is their difference.
  virtual void ScreenToObject(QRectF& r) {
    QPointF a(ScreenToObjectX(r.left()), ScreenToObjectY(r.top()));
    QPointF b(ScreenToObjectX(r.left() + r.width()), ScreenToObjectY(r.top() + r.height()));
    r = QRectF(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
  }
  virtual void ObjectToScreen(QRectF& r) {
    QPointF a(ObjectToScreenX(r.left()), ObjectToScreenY(r.top()));
    QPointF b(ObjectToScreenX(r.left() + r.width()), ObjectToScreenY(r.top() + r.height()));
    r = QRectF(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
  }
  // FPoint and TPoint: to object exact, to screen rounded with inear.
  virtual void ScreenToObject(FPoint& p) { p = FPoint(ScreenToObjectX(p.x), ScreenToObjectY(p.y)); }
  virtual void ObjectToScreen(FPoint& p) { p = FPoint(inear(ObjectToScreenX(p.x)), inear(ObjectToScreenY(p.y))); }
  virtual FPoint3D ObjectToScreen(const FPoint3D& p) { return p; }
  virtual void ScreenToObject(TPoint& p) { p = TPoint(ScreenToObjectX(p.x), ScreenToObjectY(p.y)); }
  virtual void ObjectToScreen(TPoint& p) { p = TPoint(inear(ObjectToScreenX(p.x)), inear(ObjectToScreenY(p.y))); }
  // FRect: exact.
  virtual void ScreenToObject(FRect& r) {
    r.top = ScreenToObjectY(r.top); r.left = ScreenToObjectX(r.left);
    r.bottom = ScreenToObjectY(r.bottom); r.right = ScreenToObjectX(r.right);
  }
  virtual void ObjectToScreen(FRect& r) {
    r.top = ObjectToScreenY(r.top); r.left = ObjectToScreenX(r.left);
    r.bottom = ObjectToScreenY(r.bottom); r.right = ObjectToScreenX(r.right);
  }

  virtual double ScreenToObjectX(double x) { return (x - MapperOrigin().x()) / MapperMagnification(); }
  virtual double ScreenToObjectY(double y) { return (y - MapperOrigin().y()) / MapperMagnification(); }
  virtual double ObjectToScreenX(double x) { return x * MapperMagnification() + MapperOrigin().x(); }
  virtual double ObjectToScreenY(double y) { return y * MapperMagnification() + MapperOrigin().y(); }
  virtual int ScreenToObjectX(int x) { return inear(ScreenToObjectX(static_cast<double>(x))); }
  virtual int ScreenToObjectY(int y) { return inear(ScreenToObjectY(static_cast<double>(y))); }
  virtual int ObjectToScreenX(int x) { return inear(ObjectToScreenX(static_cast<double>(x))); }
  virtual int ObjectToScreenY(int y) { return inear(ObjectToScreenY(static_cast<double>(y))); }
};

// The conversions of a widget that is a window or a drawing area; null otherwise.
inline TCoordinateMapper* CoordinateMapperOf(QWidget* w) { return dynamic_cast<TCoordinateMapper*>(w); }
