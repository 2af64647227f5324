#pragma once
// Helpers for the line and ruler tests: mouse events at a window position.

#include <QMouseEvent>
#include <QPointF>

namespace linetest {

inline QMouseEvent Press(double x, double y) {
  return QMouseEvent(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
}

inline QMouseEvent Move(double x, double y, bool shift = false) {
  return QMouseEvent(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::LeftButton,
                     shift ? Qt::ShiftModifier : Qt::NoModifier);
}

}  // namespace linetest
