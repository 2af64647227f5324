/*
 * Draws guide lines over a drawing area and the hatched strips along its top and left edges. A
 * guide holds its place twice: position in object coordinates, which lasts, and bounds in pixels,
 * which is worked out from it at each draw so the line follows pan and zoom. Dragging goes the
 * other way, from pixels to position. The hit test reads bounds.
 */
#include "drawing/TGuide.h"

#include <QMouseEvent>
#include <QPainter>

#include "drawing/TDrawingArea.h"

namespace {
bool InBand(const QPoint& p, int left, int top, int right, int bottom) {
  // All four edges count as inside, so a band with equal left and right is one pixel wide.
  return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom;
}
}  // namespace

TGuide::TGuide(TDrawingArea* area, float x, float y, GuideOrientation o) : orientation(o) {
  objectType = FourCC("guid");
  bounds = TRect(int(x), int(y), int(x), int(y));
  if (area) {
    // The area has to be attached before SetLine, which does nothing without one. x and y arrive
    // as screen pixels and are converted to object coordinates below.
    SetParentWidget(area);
    SetLine(int(x), int(y));
  }
  FPoint p(x, y);
  ScreenToObject(p);
  position[0] = float(p.x);
  position[1] = float(p.y);
}

QSize TGuide::AreaSize() { return drawingArea ? drawingArea->size() : QSize(0, 0); }

void TGuide::SetLine(int x, int y) {
  if (!drawingArea) return;
  QSize s = AreaSize();
  // The line spans the whole area, so only one coordinate matters: y for a horizontal guide, x for
  // a vertical one.
  bounds = orientation == kGuideHorizontal ? TRect(0, y, s.width() - 1, y) : TRect(x, 0, x, s.height() - 1);
}

void TGuide::UpdateLine() {
  FPoint s(position[0], position[1]);
  ObjectToScreen(s);
  // int() drops the fraction: a screen position of 25.6 is drawn at 25.
  SetLine(int(s.x), int(s.y));
}

void TGuide::Draw(QPainter& painter) {
  UpdateLine();
  QPen pen(Qt::black);
  pen.setStyle(Qt::DashDotLine);
  painter.setPen(pen);
  painter.drawLine(bounds.left, bounds.top, bounds.right, bounds.bottom);
  // Leaves a solid pen behind, so whatever is painted next is not dashed.
  pen.setStyle(Qt::SolidLine);
  painter.setPen(pen);
}

void TBoldGuide::Draw(QPainter& painter) {
  UpdateLine();
  // Width 0 is a cosmetic pen in Qt: one pixel wide whatever the painter's scale.
  painter.setPen(QPen(Qt::black, 0, Qt::SolidLine));
  painter.drawLine(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

bool TGuide::InObject(QPoint& p) {
  // A band of eight pixels makes the thin line easy to hit: a guide at y = 100 accepts 96 to 103.
  if (orientation == kGuideHorizontal) return InBand(p, 0, bounds.top - 4, AreaSize().width() - 1, bounds.top + 3);
  return InBand(p, bounds.left - 4, 0, bounds.left + 3, AreaSize().height() - 1);
}

bool TGuide::mousePressEvent(QMouseEvent* event, int) {
  QPoint p = TDrawingArea::RoundedPosition(event);
  Select(InBand(p, bounds.left, bounds.top, bounds.right, bounds.bottom));
  return true;
}

bool TGuide::mouseMoveEvent(QMouseEvent* event, int) {
  QPoint p = TDrawingArea::RoundedPosition(event);
  QSize s = AreaSize();
  FPoint screen(0, 0);
  bool moved = false;
  if (drawingArea && InBand(p, 0, 0, s.width() - 1, s.height() - 1)) {
    // The guide moves only across its own direction. The other screen coordinate is given as 0,
    // which SetLine ignores for that orientation.
    if (orientation == kGuideHorizontal) {
      bounds = TRect(0, p.y(), s.width() - 1, p.y());
      screen = FPoint(0, p.y());
    } else {
      bounds = TRect(p.x(), 0, p.x(), s.height() - 1);
      screen = FPoint(p.x(), 0);
    }
    moved = true;
  }
  ScreenToObject(screen);
  position[0] = float(screen.x);
  position[1] = float(screen.y);
  return moved;
}

// Needs a non-null area, whose middle is read once, here. The two guides are owned and deleted by
// the destructor.
TCenterGuide::TCenterGuide(TDrawingArea* a) : area(a) {
  float cx = float(a->width() * 0.5), cy = float(a->height() * 0.5);
  horizontal = new TBoldGuide(a, cx, cy, kGuideHorizontal);
  vertical = new TBoldGuide(a, cx, cy, kGuideVertical);
}

TCenterGuide::~TCenterGuide() {
  delete horizontal;
  delete vertical;
}

void TCenterGuide::Draw(QPainter& painter) {
  vertical->Draw(painter);
  horizontal->Draw(painter);
}

TCreateGuideControl::TCreateGuideControl(GuideOrientation o, QWidget* area) : orientation(o), area_(area) {
  UpdateBounds();
}

void TCreateGuideControl::UpdateBounds() {
  if (!area_) return;
  int w = area_->width(), h = area_->height();
  // The vertical strip starts at y = 8, below the horizontal one, so the corner belongs to one
  // strip only.
  bounds = orientation == kGuideHorizontal ? TRect(0, 0, w - 1, 7) : TRect(0, 8, 7, h - 1);
}

void TCreateGuideControl::Draw(QPainter& painter) {
  UpdateBounds();
  QRect strip(QPoint(bounds.left, bounds.top), QPoint(bounds.right, bounds.bottom));
  painter.fillRect(strip, QBrush(Qt::black, Qt::DiagCrossPattern));
  // With a thin pen drawRect puts the far edge one pixel beyond the rectangle, so it is shortened
  // by one: a bottom of 6 draws its line on row 7.
  if (orientation == kGuideHorizontal) strip.setBottom(strip.bottom() - 1);
  else strip.setRight(strip.right() - 1);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(Qt::black);
  painter.drawRect(strip);
}

bool TCreateGuideControl::inControl(QPoint& p) { return InBand(p, bounds.left, bounds.top, bounds.right, bounds.bottom); }

TGuideControl::TGuideControl(GuideOrientation o, QWidget* parent) : QWidget(parent), orientation(o) {
  if (o == kGuideHorizontal) setFixedHeight(8);
  else setFixedWidth(8);
}

// geometry() is in the parent's coordinates, so p must be too.
bool TGuideControl::inControl(QPoint& p) { return geometry().contains(p); }

void TGuideControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect r(QPoint(0, 0), QPoint(width() - 1, height() - 1));
  if (orientation == kGuideVertical) r.setBottom(height());
  painter.fillRect(r, QBrush(Qt::black, Qt::DiagCrossPattern));
  if (orientation == kGuideHorizontal) r.setBottom(r.bottom() - 1);
  else r.setRight(r.right() - 1);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(Qt::black);
  painter.drawRect(r);
}
