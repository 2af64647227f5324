#pragma once
// TPolygonSelection: the free-form selection of the polygon tool. Anchors are
// kept in object coordinates in drawing order; clicks add them, and a click
// within sqrt(30) pixels of the first one closes the polygon. Once defined an
// anchor's handle drags that anchor, an edge (or, when selected, the inside)
// moves the whole polygon, and AddAnchorPoint inserts an anchor on an edge.
// The rectangles of the base hold the anchors' bounding box. Once defined the
// outlines hold one more point, a copy of the first, which closes them.

#include <QPolygonF>
#include <vector>

#include "selection/TSelection.h"

// Kind "psel".
class TPolygonSelection : public TSelection {
 public:
  std::vector<FPoint> anchorPoints;  // object coordinates
  QPolygonF objectOutline;
  QPolygonF screenOutline;
  int activeAnchor = -1;

  TPolygonSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TWindow* window);
  TPolygonSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TDrawingArea* area);
  TPolygonSelection(TWindow* window, TRect* limit);
  TPolygonSelection(TRect& rect, TWindow* window);
  ~TPolygonSelection() override;

  void Draw(QPainter& painter) override;
  void Shift(short dx, short dy) override;
  void SetDefined(bool on) override;
  // One click while drawing; true when it closed the polygon.
  bool DoMouseDown(QPoint& point) override;
  using TSelection::IsInSelection;
  using TSelection::IsInside;
  bool IsInSelection(QPointF& point, bool inScreen) override;
  void AddAnchorPoint(QPointF& point, bool inScreen) override;
  void RemoveAnchorPoint(QPointF& point, bool inScreen) override {}
  // Odd-even rule; false with fewer than three anchors.
  bool IsInside(QPointF& point, bool inScreen) override;
  void DragCorner(TPoint& p, Qt::KeyboardModifiers& modifiers) override;
  void Drag(TPoint& p) override;
  void SetActiveHandles() override { SetVerticies(); }

  int AnchorCount() const { return int(anchorPoints.size()); }
  FPoint GetVertex(long i) const { return anchorPoints.at(size_t(i)); }
  // Moves the anchors so their bounding box starts at selectionRect's top-left
  // corner, then rewrites both outlines from them.
  void SetVerticies();

 private:
  void StartPolygon(QPoint point);
  bool Closed() const { return AnchorCount() > 0 && objectOutline.size() > AnchorCount(); }
  FPoint AnchorOnScreen(int i);
  TRect AnchorHandle(int i);
  // The anchors' bounding box in object coordinates.
  FRect AnchorBox() const;
  // Outlines from the anchors, closed when the polygon is.
  void RewriteOutlines();
  // selectionRect = the anchors' box, screenRect its screen image.
  void RefreshRects();
};
