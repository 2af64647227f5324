#pragma once
// TDrawingArea: the widget through which crystal, interface and cross-section
// windows draw; maps object coordinates to the screen with screen = object x
// magnification + origin (integer results rounded with inear, the rules of
// core/TCoordinateMapper.h). ObjectToScreen(FPoint3D) returns the point
// unchanged in this base class.

#include <QPointF>
#include <QWidget>

#include "core/TCoordinateMapper.h"

class TDrawingArea : public QWidget, public TCoordinateMapper {
  Q_OBJECT

 public:
  double magnification = 1.0;
  QPointF origin{0.0, 0.0};

  explicit TDrawingArea(QWidget* parent = nullptr) : QWidget(parent) {}
  ~TDrawingArea() override;

  virtual double GetMagnification() { return magnification; }
  virtual void SetMagnification(double m) { magnification = m; }
  virtual void SetOrigin(const QPointF& o) { origin = o; }

  QPointF MapperOrigin() override { return origin; }
  double MapperMagnification() override { return GetMagnification(); }
  bool IsDrawingArea() const override { return true; }
};
