/*
 * A press is rounded to a whole pixel, turned into a cell index and emitted through clicked, with
 * -1 for a press outside the grid. Pressing does not change selectedCell: whoever receives the
 * signal sets it and asks for a repaint. Hit test and outline number the cells alike, row by row
 * from 0.
 */
#include "dialogs/TClickableMap.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

// Plain integer division truncates toward zero, so a point less than a cell
// before the grid's corner still counts as column or row 0.
int GridIndex(QPoint p, int left, int top, int width, int height, int rows, int columns) {
  if (width <= 0 || height <= 0) return -1;
  const int column = (p.x() - left) / width;
  const int row = (p.y() - top) / height;
  if (column < 0 || column >= columns || row < 0 || row >= rows) return -1;
  // With the default geometry a press at (70, 40) is column 64 / 57 = 1, row 26 / 23 = 1, so index
  // 1 * 5 + 1 = 6.
  return row * columns + column;
}

QPoint RoundedPosition(const QMouseEvent* event) {
  const QPointF p = event->position();
  // Half away from zero, like the rest of the program's pixel rounding.
  auto round = [](double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); };
  return QPoint(round(p.x()), round(p.y()));
}

void OutlineCell(QWidget* widget, int selected, int count, int left, int top, int width, int height,
                 int columns) {
  if (selected < 0 || selected >= count || columns <= 0) return;
  QPainter painter(widget);
  QPen pen = painter.pen();
  pen.setColor(Qt::darkBlue);
  pen.setWidth(4);
  painter.setPen(pen);
  painter.drawRect(left + width * (selected % columns), top + height * (selected / columns), width, height);
}

}  // namespace

TGridLabel::TGridLabel(QWidget* parent) : QLabel(parent) {}

int TGridLabel::mapIndex(QPoint p) { return GridIndex(p, gridLeft, gridTop, cellWidth, cellHeight, gridRows, gridColumns); }

void TGridLabel::mousePressEvent(QMouseEvent* event) { emit clicked(mapIndex(RoundedPosition(event))); }

void TGridLabel::paintEvent(QPaintEvent* event) {
  // The picture goes first, so that the outline lies on top.
  QLabel::paintEvent(event);
  OutlineCell(this, selectedCell, cellCount, gridLeft, gridTop, cellWidth, cellHeight, gridColumns);
}

TClickableMap::TClickableMap(QWidget* parent) : TGridLabel(parent) {}

TClickableLabel::TClickableLabel(QWidget* parent) : TGridLabel(parent) {}

TSelectableFrame::TSelectableFrame(QWidget* parent) : QFrame(parent) {}

// Left empty so that QFrame paints no frame either.
void TSelectableFrame::paintEvent(QPaintEvent*) {}
