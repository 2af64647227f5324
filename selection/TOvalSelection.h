#pragma once
// TOvalSelection: the ellipse of the oval tool. While drawn it follows the
// rectangle's corner drag, its ellipse inscribed in the rectangle; once defined
// its corner handles turn it about its centre, its edge handles change one
// semi-axis (the opposite end stays put) and the band along the outline moves
// it. The outline is kept as 181 points in both coordinate systems (the last
// repeats the first) and decides the inside test; the rectangles are its
// bounding box. An oval with equal semi-axes is a circle: it has no corner
// handles and stays a circle.

#include <QPolygonF>

#include "selection/TSelection.h"

// Kind "osel".
class TOvalSelection : public TSelection {
 public:
  static constexpr int kOutlinePoints = 181;

  bool outlineBuilt = false;
  QPolygonF objectOutline;
  QPolygonF screenOutline;
  FPoint objectCenter;  // authoritative once defined
  float rotation = 0;   // degrees, clockwise on the screen (y down)
  float radiusX = 0;    // object units
  float radiusY = 0;

  TOvalSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TWindow* window);
  TOvalSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TDrawingArea* area);
  TOvalSelection(TWindow* window, TRect* limit);
  TOvalSelection(TRect& rect, TWindow* window);
  ~TOvalSelection() override;

  void Draw(QPainter& painter) override;
  void Shift(short dx, short dy) override;
  // Also marks it finished and selected, and builds the outline.
  void SetDefined(bool on) override;
  bool DoMouseDown(QPoint& point) override { return false; }
  using TSelection::IsInSelection;
  using TSelection::IsInside;
  bool IsInSelection(QPointF& point, bool inScreen) override;
  // By the outline, odd-even rule; false before the outline exists or without area.
  bool IsInside(QPointF& point, bool inScreen) override;
  void DragCorner(TPoint& p, Qt::KeyboardModifiers& modifiers) override;
  void DragMidPoint(TPoint& p, Qt::KeyboardModifiers& modifiers) override;
  void Drag(TPoint& p) override;
  void SetActiveHandles() override;

  // The turn in object coordinates, read from the outline: views whose y runs
  // up see the screen's clockwise turn the other way round.
  void OvalOutline(FPoint& centre, double& rx, double& ry, double& turn) override;
  bool IsCircle() const { return radiusX == radiusY; }
  // Turns by the angle p has swept about the centre since dragOrigin.
  void Rotate(TPoint& p);
  // Rebuilds the outlines and rectangles from objectCenter, the semi-axes and the rotation.
  void SetEnclosingRectangle();

 private:
  void StartOval(QPoint point);
  // Screen pixels per object unit.
  double ScreenScale();
  // The end of the axis at angle phi of the ellipse about `center`, in screen pixels.
  FPoint AxisEnd(double phi);
};
