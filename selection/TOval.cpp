/*
 * Draws a plain circle and an ellipse given by centre, horizontal radius and aspect, and lets the
 * mouse resize the ellipse. A press runs InObject, which tries the handles before the outline and
 * leaves its result in partCode; later moves resize only while partCode is nonzero. A resize ends
 * with SetBounds, because Draw frames the stored bounds and not the radius.
 */
#include "selection/TOval.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/TWindow.h"
#include "core/Painter.h"
#include "drawing/TDrawingArea.h"

// ---- circle

TGraphicsCircle::TGraphicsCircle(float x, float y, float r, RGBColorF& c, TWindow*)
    : centerX(x), centerY(y), radius(r), color(c) {
  partCode = 0;
  bounds = TRect(inear(x - r), inear(y - r), inear(x + r), inear(y + r));
}

TGraphicsCircle::~TGraphicsCircle() = default;

void TGraphicsCircle::Draw(QPainter& painter) {
  QPen pen = painter.pen();
  frameCircle(painter, centerX, centerY, radius, &color, 1);
  painter.setPen(pen);
}

// ---- oval

TOval::TOval(short x, short y, short r, float a, RGBColorF& c, TRect* limit, TWindow* owner)
    : TObject(static_cast<QWidget*>(owner)), centerX(x), centerY(y), radius(r), aspect(a), color(c) {
  selected = true;
  partCode = 0;
  // The window wins over `limit` when both are given. With neither, the rectangle stays invalid
  // and mouseMoveEvent applies no cap.
  if (owner) limitRect = owner->GetImageWindowRect();
  else if (limit) limitRect = limit->toQRect();
  else limitRect = QRect();
  SetBounds();
}

TOval::~TOval() = default;

void TOval::SetBounds() {
  const float a = aspect;
  bounds = TRect(inear(centerX - radius), inear(centerY - radius * a), inear(centerX + radius),
                 inear(centerY + radius * a));
}

void TOval::Draw(QPainter& painter) {
  const float width = float(painter.pen().widthF());
  QRect frame = bounds.toQRect();
  frameOval(painter, &frame, &color, width > 0 ? width : 1);
  if (selected) DrawHandles(painter);
}

void TOval::DrawHandles(QPainter& painter) {
  const QPoint points[4] = {
      QPoint(inear(centerX - radius), inear(centerY)), QPoint(inear(centerX + radius), inear(centerY)),
      QPoint(inear(centerX), inear(centerY - radius * aspect)), QPoint(inear(centerX), inear(centerY + radius * aspect))};
  painter.setPen(Qt::green);
  for (const QPoint& p : points) painter.fillRect(QRect(p - QPoint(2, 2), p + QPoint(2, 2)), Qt::black);
  painter.setPen(Qt::black);
}

void TOval::DrawBaseUnits(QPainter& painter, ObjectPartCode) {
  if (partCode == 0) return;
  QRect frame(QPoint(int(centerX - radius), int(centerY - radius * aspect)),
              QPoint(int(centerX + radius), int(centerY + radius * aspect)));
  frameOval(painter, &frame, &color, 1);
}

double TOval::RadialMeasure(QPoint point) const {
  const double dx = point.x() - centerX, dy = point.y() - centerY;
  // A flat oval has no vertical extent to scale by, so only dx counts and the division by zero is
  // avoided.
  if (aspect == 0) return std::fabs(dx);
  // With aspect 0.5, a point 10 below the centre measures 20: the oval through it has radius 20
  // and a vertical semi-axis of 10.
  return std::sqrt(dx * dx + dy * dy / (double(aspect) * aspect));
}

bool TOval::InHandles(QPoint& point) {
  partCode = 0;
  const QPoint points[4] = {
      QPoint(inear(centerX - radius), inear(centerY)), QPoint(inear(centerX + radius), inear(centerY)),
      QPoint(inear(centerX), inear(centerY - radius * aspect)), QPoint(inear(centerX), inear(centerY + radius * aspect))};
  const int codes[4] = {9, 5, 3, 7};
  for (int i = 0; i < 4; ++i)
    if (std::abs(point.x() - points[i].x()) <= 3 && std::abs(point.y() - points[i].y()) <= 3) {
      partCode = codes[i];
      return true;
    }
  return false;
}

bool TOval::InObject(QPoint& point) {
  partCode = 0;
  if (InHandles(point)) return true;
  if (std::fabs(RadialMeasure(point) - radius) < 3) {
    partCode = 1;
    return true;
  }
  return false;
}

bool TOval::mousePressEvent(QMouseEvent* event, int) {
  QPoint p = TDrawingArea::RoundedPosition(event);
  selected = InObject(p);
  return true;
}

bool TOval::mouseMoveEvent(QMouseEvent* event, int) {
  if (partCode == 0) return true;
  const QPoint p = TDrawingArea::RoundedPosition(event);
  double r = RadialMeasure(p);
  // The outline follows the pointer in small steps. With radius 50, a point measuring 52 is
  // accepted, while one measuring 53 is ignored and the radius stays.
  if (std::fabs(r - radius) >= 3) return true;
  // The diameter stays 2 below the limit's width: a width of 200 caps the radius at 99.
  if (limitRect.isValid()) r = std::min(r, limitRect.width() / 2.0 - 1);
  radius = float(r);
  SetBounds();
  UpdateWindow();
  return true;
}
