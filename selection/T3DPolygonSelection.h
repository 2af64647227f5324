#pragma once
// The polygon prism of the 3D polygon tool (kind "psl3"): a polygon clicked on
// the view, extruded from just in front of the shown atoms to just behind them.
// For n vertices both volumes hold 2n points: while it is drawn they alternate
// front, back, front, back ...; once defined the n front points come first and
// point i + n is the back counterpart of point i.

#include <QList>
#include <QPointF>
#include <vector>

#include "selection/T3DSelection.h"

// An edge of the polygon in face coordinates, from (x, y) by (ex, ey).
struct PolygonEdge {
  double x = 0, y = 0, ex = 0, ey = 0;
  double length2 = 0;
  int real = 0;  // of some length
  int down = 0;  // ey <= 0
};

class T3DPolygonSelection : public T3DSelection {
 public:
  // The first vertex of a polygon drawn with clicks.
  T3DPolygonSelection(QPoint p, Qt::KeyboardModifiers& modifiers, TCrystalObject* crystal);
  // Over a finished polygon given by its screen vertices; defined.
  T3DPolygonSelection(TCrystalObject* crystal, const QList<QPointF>& screenVertices);

  using T3DSelection::IsInSelection;
  using T3DSelection::IsInside;
  // Between the faces and inside the polygon (odd-even rule), the boundary
  // included. Fewer than three vertices, or no depth, hold nothing.
  bool IsInside(FPoint3D& point, bool convert) override;
  bool IsInSelection(QPointF& point, bool screen) override;
  // Null with fewer than 2 points.
  bool IsNullSelection() override;
  // One click while drawing: a click within sqrt(30) pixels of the first
  // vertex closes the polygon (answers true), any other adds a vertex.
  bool DoMouseDown(QPoint& p) override;
  void SetDefined(bool on) override;
  // Alt-click on an edge: a vertex there. Alt-Shift-click on a vertex removes it,
  // down to three.
  void InsertAnchorPoint(QPoint p) override;
  void RemoveAnchorPoint(QPoint p) override;
  void DragCorner(TPoint& p, Qt::KeyboardModifiers& modifiers) override;
  void Drag(TPoint& p) override;
  void Draw(QPainter& painter) override;
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;

  // Point i of the selection volume; (0, 0, 0) without one.
  FPoint3D GetVertex(long i) const;
  // The number of vertices (half the points).
  int VertexCount() const { return selectionVolume ? selectionVolume->countCorners() / 2 : 0; }

  int activeVertex = -1;

 private:
  // Replaces both volumes by the screen points given (defined order).
  void ReplaceScreenPoints(const QList<FPoint3D>& points);

  // The face frame and the projected polygon, kept while the volume is unchanged.
  struct Frame {
    selgeom::CornerSnapshot corners;  // what it was built from
    bool usable = false;
    FPoint3D F;
    selgeom::Basis basis;  // the axis and two directions of the front face
    double extent2 = 0;    // squared size of the polygon in face coordinates
    std::vector<double> xs, ys;
    std::vector<PolygonEdge> edges;
  };
  const Frame& CurrentFrame();
  Frame frame;
};
