#pragma once
// The oval prism of the 3D oval tool (kind "osl3") and the ellipsoid of the 3D
// ellipsoid tool (kind "esl3"). Their eight-corner volumes hold the ends of the
// ellipse axes, not a box: prism corners 0 to 3 the left, top, right and bottom
// ends of the front ellipse, 4 to 7 the same on the back face; ellipsoid corners
// 0 to 3 the ends of its first two axes (left, top, right, bottom) and 4, 5 the
// far and near ends of the third. While a shape is drawn out with the mouse
// they hold the dragged screen rectangle instead.
//
// Modifiers on a defined shape's handles: none, one end moves; Option turns the
// ellipse; Shift with Option moves both ends; Shift alone makes it round. Option
// is TDrawingArea::OptionHeldForMouse (Alt, or Ctrl where the window manager
// takes Alt).

#include "selection/T3DSelection.h"

// A finished 2D oval as the solids take it: centre and radii in the object's
// x-y coordinates, the turn of its first axis in degrees.
struct TOvalOutline {
  FPoint centre;
  double radiusX = 0, radiusY = 0, rotation = 0;
};

class T3DOvalSelection : public T3DSelection {
 public:
  // Started by a press; drawn out by the moves that follow (partCode 2).
  T3DOvalSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TCrystalObject* crystal);
  // Over a finished 2D oval, from depth 0 to the object's display depth; the
  // turn is applied by SetDefined(true), which the maker calls at once.
  T3DOvalSelection(TCrystalObject* crystal, const TOvalOutline& oval);
  explicit T3DOvalSelection(T3DOvalSelection* other);

  using T3DSelection::IsInSelection;
  using T3DSelection::IsInside;
  // Between the two faces and inside the ellipse, in the object's coordinates.
  // Flat or zero-radius prisms hold nothing.
  bool IsInside(FPoint3D& point, bool convert) override;
  bool IsInSelection(QPointF& point, bool screen) override;
  void SetDefined(bool on) override;
  void Draw(QPainter& painter) override;
  void DrawHandles(QPainter& painter) override;
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;
  void Drag(TPoint& p) override;
  void DragCorner(TPoint& p, Qt::KeyboardModifiers& modifiers) override;
  void DragMidPoint(TPoint& p, Qt::KeyboardModifiers& modifiers) override;

  // Refreshes the screen volume and the handle squares; a screen volume of no
  // width or height empties all eight.
  void SetActiveHandles();
  using T3DSelection::SetActiveHandles;
  // Rewrites the corners as axis ends from the radii, depth and rotation.
  void SetEnclosingRectangle(bool = false);
  // Turns the ellipse within its face by the angle the mouse swept about the centre.
  void Rotate(TPoint& p);
  using TObject::Rotate;

  FPoint3D selectionCentre;
  float radiusA = 0, radiusB = 0, depth = 0;
  float rotation = 0;  // degrees
  TRect handles[8];

 private:
  bool shaped = false;  // SetDefined(true) has built the axis ends
  // The front face centre with the axis and the two semi-axes as a basis.
  selgeom::CornerSnapshot shape;
  selgeom::Basis frame;
  FPoint3D frontCentre, backCentre;
};

class T3DEllipsoidSelection : public T3DSelection {
 public:
  T3DEllipsoidSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TCrystalObject* crystal);
  // Over a finished 2D oval, turned as the oval is; the third semi-axis is half
  // the display depth, or the radius for a circle. Completed by SetDefined(true).
  T3DEllipsoidSelection(TCrystalObject* crystal, const TOvalOutline& oval);
  explicit T3DEllipsoidSelection(T3DEllipsoidSelection* other);

  using T3DSelection::IsInSelection;
  using T3DSelection::IsInside;
  bool IsInside(FPoint3D& point, bool convert) override;
  bool IsInSelection(QPointF& point, bool screen) override;
  void SetDefined(bool on) override;
  void Draw(QPainter& painter) override;
  void DrawHandles(QPainter& painter) override;
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;
  void Drag(TPoint& p) override;
  void DragCorner(TPoint& p, Qt::KeyboardModifiers& modifiers) override;
  void DragMidPoint(TPoint& p, Qt::KeyboardModifiers& modifiers) override;

  void SetActiveHandles();
  using T3DSelection::SetActiveHandles;
  // Turns the first two axes about the third.
  void Rotate(TPoint& p);
  using TObject::Rotate;

  FPoint3D selectionCentre;
  float radiusA = 0, radiusB = 0, radiusC = 0;
  float rotation = 0;  // degrees
  TRect handles[6];

 private:
  // The radii from the six axis ends about their mean, which it returns.
  FPoint3D MeasureRadii();
  bool fromOval = false;  // the axes are known in the object's frame
  bool shaped = false;    // SetDefined(true) has built the axis ends
  TOvalOutline oval;
  // The three semi-axes about the centre as a basis.
  selgeom::CornerSnapshot shape;
  FPoint3D shapeCentre;
  selgeom::Basis frame;
};
