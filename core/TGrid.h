#pragma once
// TGrid: the square grid that interface and cross-section drawing areas can show
// behind their content and to which points and rectangles snap. Spacing is in the
// drawing area's pixels.

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include "core/TObject.h"

class TGrid;

// The inspector window of a grid; there is at most one, registered in `current`
// while it exists. A grid that goes away while inspected unbinds and hides it.
class TGridInspector {
 public:
  static inline TGridInspector* current = nullptr;
  virtual ~TGridInspector() = default;
  virtual TGrid* inspectedGrid() const = 0;
  // The grid is going away: unbind it and hide.
  virtual void gridGone() = 0;
};

class TGrid : public TObject {
 public:
  QColor color{150, 150, 150};
  float spacing = 20.0f;
  bool visible = false;
  bool snap = false;

  explicit TGrid(QWidget* area);
  // Detaches and hides the grid inspector when it shows this grid.
  ~TGrid() override;

  using TObject::Draw;
  // Grid lines over the area (its right and bottom edges included), only when visible
  // and the spacing is positive. The pen is restored afterwards.
  void Draw(QPainter& painter, QRect& area);
  // Moves all four edges to the nearest grid lines (halves go up); written back and
  // returned. Ignores `snap`; the spacing must be positive.
  QRectF alignedRect(QRectF& r);
  // With snapping on and a positive spacing, moves the point to the nearest grid
  // crossing in place; returns it.
  QPointF constrainedPoint(QPointF& p);
};
