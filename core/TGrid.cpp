/*
 * Draws a square grid and rounds points and rectangles to it. Both count from coordinate 0, not
 * from the area's corner, so snapped positions coincide with drawn lines.
 */
#include "core/TGrid.h"

#include <QLineF>
#include <QPainter>
#include <QPen>
#include <cmath>

TGrid::TGrid(QWidget* area) : TObject(area) {}

TGrid::~TGrid() {
  TGridInspector* inspector = TGridInspector::current;
  if (inspector && inspector->inspectedGrid() == this) inspector->gridGone();
}

void TGrid::Draw(QPainter& painter, QRect& area) {
  if (!(spacing > 0.0f) || !visible) return;
  QPen old = painter.pen();
  QPen pen = old;
  pen.setColor(color);
  painter.setPen(pen);
  const double s = spacing;
  // Only multiples inside the area are drawn: from 5 to 65 with spacing 20, i runs from 1 to 3.
  const int i0 = int(std::ceil(area.left() / s)), i1 = int(std::floor(area.right() / s));
  for (int i = i0; i <= i1; ++i)
    painter.drawLine(QLineF(i * s, area.top(), i * s, area.bottom()));
  const int j0 = int(std::ceil(area.top() / s)), j1 = int(std::floor(area.bottom() / s));
  for (int j = j0; j <= j1; ++j)
    painter.drawLine(QLineF(area.left(), j * s, area.right(), j * s));
  painter.setPen(old);
}

namespace {
// Adding 0.5 before floor sends halves up below zero too: with spacing 20, -10 gives 0, where
// std::round would give -20.
inline double Nearest(double v, double s) { return std::floor(v / s + 0.5) * s; }
}  // namespace

QRectF TGrid::alignedRect(QRectF& r) {
  const double s = spacing;
  double left = Nearest(r.x(), s), top = Nearest(r.y(), s);
  double right = Nearest(r.x() + r.width(), s), bottom = Nearest(r.y() + r.height(), s);
  r = QRectF(left, top, right - left, bottom - top);
  return r;
}

QPointF TGrid::constrainedPoint(QPointF& p) {
  if (spacing > 0.0f && snap) p = QPointF(Nearest(p.x(), spacing), Nearest(p.y(), spacing));
  return p;
}
