/*
 * Holds a polygon as a list of anchors in object coordinates and derives outlines, box and handles
 * from it. Clicks go through DoMouseDown until one near the first anchor calls SetDefined, which
 * closes the shape. After that IsInSelection picks an anchor or the body, DragCorner moves the
 * picked anchor, and Shift moves the whole by placing selectionRect and letting SetVerticies pull
 * the anchors after it. The anchors are authoritative: RewriteOutlines and RefreshRects bring the
 * other data back in line with them.
 */
#include "selection/TPolygonSelection.h"

#include <QPainter>
#include <cmath>

#include "core/FourCC.h"
#include "core/Painter.h"

namespace {

inline int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

void TPolygonSelection::StartPolygon(QPoint point) {
  objectType = FourCC("psel");
  defined = false;
  activeAnchor = -1;
  FPoint anchor(point);
  ScreenToObject(anchor);
  anchorPoints.push_back(anchor);
  // The outline point is cut to whole object units while the anchor keeps its fraction; SetDefined
  // later replaces the cut points.
  objectOutline << QPointF(Trunc(anchor.x), Trunc(anchor.y));
  screenOutline << QPointF(point);
}

TPolygonSelection::TPolygonSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TWindow* window)
    : TSelection(point, modifiers, window) {
  StartPolygon(point);
}

TPolygonSelection::TPolygonSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TDrawingArea* area)
    : TSelection(point, modifiers, area) {
  StartPolygon(point);
}

// This constructor adds no anchor, and DoMouseDown refuses an empty list, so the anchors have to
// be supplied before clicks have an effect.
TPolygonSelection::TPolygonSelection(TWindow* window, TRect* limit) : TSelection(window, limit) {
  objectType = FourCC("psel");
}

TPolygonSelection::TPolygonSelection(TRect& rect, TWindow* window) : TSelection(rect, window) {
  objectType = FourCC("psel");
}

TPolygonSelection::~TPolygonSelection() = default;

FPoint TPolygonSelection::AnchorOnScreen(int i) {
  FPoint p = anchorPoints[size_t(i)];
  ObjectToScreen(p);
  return p;
}

TRect TPolygonSelection::AnchorHandle(int i) {
  const FPoint p = AnchorOnScreen(i);
  // Built around the screen position, so a handle keeps its size of about 8 pixels at every zoom.
  return TRect(inear(p.x - 4), inear(p.y - 4), inear(p.x + 4), inear(p.y + 4));
}

FRect TPolygonSelection::AnchorBox() const {
  float minX = 1e10f, minY = 1e10f, maxX = -1e10f, maxY = -1e10f;
  for (const FPoint& a : anchorPoints) {
    minX = std::min(minX, float(a.x)), maxX = std::max(maxX, float(a.x));
    minY = std::min(minY, float(a.y)), maxY = std::max(maxY, float(a.y));
  }
  FRect r;
  // With no anchors the extremes still hold their huge starting values, so a default rectangle is
  // returned instead.
  if (anchorPoints.empty()) return r;
  r.left = minX, r.top = minY, r.right = maxX, r.bottom = maxY;
  return r;
}

// Three anchors give three outline points while drawing and four once defined. Closed() recognises
// a closed polygon by that extra point, and the edge loops reach the closing edge through it.
void TPolygonSelection::RewriteOutlines() {
  const bool closed = defined && !anchorPoints.empty();
  objectOutline.clear();
  screenOutline.clear();
  for (int i = 0; i < AnchorCount(); ++i) {
    objectOutline << anchorPoints[size_t(i)].toQPointF();
    screenOutline << AnchorOnScreen(i).toQPointF();
  }
  if (closed) {
    objectOutline << objectOutline.first();
    screenOutline << screenOutline.first();
  }
}

void TPolygonSelection::RefreshRects() {
  selectionRect = AnchorBox();
  screenRect = ToScreen(selectionRect);
}

bool TPolygonSelection::DoMouseDown(QPoint& point) {
  limitRect = boundsRect();
  if (defined || anchorPoints.empty()) return false;
  const FPoint first = AnchorOnScreen(0);
  const double dx = point.x() - first.x, dy = point.y() - first.y;
  // The distance is compared squared, in screen pixels: a click 5 across and 2 down gives 29 and
  // closes the polygon, while 4 and 4 give 32 and add an anchor.
  if (dx * dx + dy * dy < 30) {
    SetDefined(true);
    return true;
  }
  FPoint anchor(point);
  ScreenToObject(anchor);
  anchorPoints.push_back(anchor);
  objectOutline << QPointF(Trunc(anchor.x), Trunc(anchor.y));
  screenOutline << QPointF(point);
  return false;
}

void TPolygonSelection::SetDefined(bool on) {
  defined = on;
  if (!on) return;
  // The outlines are written from the anchors themselves: the points taken
  // while drawing were cut to whole object units.
  RewriteOutlines();
  // The box has to be refreshed before `bounds` is cut from selectionRect.
  RefreshRects();
  bounds = TRect(short(Trunc(selectionRect.left)), short(Trunc(selectionRect.top)), short(Trunc(selectionRect.right)),
                 short(Trunc(selectionRect.bottom)));
  selected = true;
}

void TPolygonSelection::SetVerticies() {
  if (anchorPoints.empty()) return;
  const FRect box = AnchorBox();
  // Only the top-left corner matters, so the anchors move without changing shape. If their box
  // starts at x 10 and selectionRect at 15, each anchor moves by 5; if the two agree, only the
  // outlines are rewritten.
  const double dx = selectionRect.left - box.left, dy = selectionRect.top - box.top;
  for (FPoint& a : anchorPoints) a.x += dx, a.y += dy;
  RewriteOutlines();
}

bool TPolygonSelection::IsInSelection(QPointF& point, bool inScreen) {
  limitRect = boundsRect();
  activeAnchor = -1;
  dragOrigin = FPoint(point);
  partCode = 0;
  QPointF p = point;
  if (!inScreen) ObjectToScreen(p);
  // The screen outline may date from before a pan or zoom, and the edge test below reads it.
  RewriteOutlines();
  // The loop does not stop at a hit, so where handles overlap the anchor added last in the list
  // wins.
  for (int i = 0; i < AnchorCount(); ++i) {
    TRect h = AnchorHandle(i);
    if (PtInRect(p, &h)) {
      selected = true;
      dragOrigin = FPoint(p);
      partCode = 2;
      activeAnchor = i;
    }
  }
  RefreshRects();
  if (activeAnchor >= 0) return true;
  const int n = AnchorCount();
  // A closed outline has one point more than there are anchors, so this also tests the edge from
  // the last anchor to the first. While drawing, that edge is absent.
  for (int i = 0; i + 1 < screenOutline.size() && i < n; ++i) {
    FPoint fp(p), a(screenOutline[i]), b(screenOutline[i + 1]);
    if (isCloseToLine(fp, a, b)) {
      selected = true;
      partCode = 1;
      dragOrigin = FPoint(p);
      return true;
    }
  }
  QPointF given = point;
  // The inside counts only for a polygon already selected; an unselected one has to be picked by
  // an anchor or an edge.
  if (selected && IsInside(given, inScreen)) {
    dragOrigin = FPoint(p);
    partCode = 1;
    return true;
  }
  return false;
}

bool TPolygonSelection::IsInside(QPointF& point, bool inScreen) {
  if (AnchorCount() < 3) return false;
  if (!std::isfinite(point.x()) || !std::isfinite(point.y())) return false;
  QPolygonF outline;
  for (int i = 0; i < AnchorCount(); ++i)
    outline << (inScreen ? AnchorOnScreen(i).toQPointF() : anchorPoints[size_t(i)].toQPointF());
  return outline.containsPoint(point, Qt::OddEvenFill);
}

void TPolygonSelection::DragCorner(TPoint& p, Qt::KeyboardModifiers&) {
  if (activeAnchor < 0 || activeAnchor >= AnchorCount()) return;
  FPoint anchor(p.x, p.y);
  ScreenToObject(anchor);
  anchorPoints[size_t(activeAnchor)] = anchor;
  if (activeAnchor < objectOutline.size()) objectOutline[activeAnchor] = anchor.toQPointF();
  if (activeAnchor < screenOutline.size()) screenOutline[activeAnchor] = QPointF(p.x, p.y);
  // The first anchor also appears as the closing point, which has to move with it or the outline
  // would come apart there.
  if (activeAnchor == 0 && Closed()) {
    objectOutline.last() = objectOutline.first();
    screenOutline.last() = screenOutline.first();
  }
  // The box follows at once: a shift (arrow keys) works from it and would
  // otherwise move the anchors back to the old box first.
  RefreshRects();
}

void TPolygonSelection::Drag(TPoint& p) { TSelection::Drag(p); }

// Inserts an anchor on the first edge found near the point and does nothing when none is near. The
// edges come from screenOutline as last written, so that has to match the current view.
void TPolygonSelection::AddAnchorPoint(QPointF& point, bool inScreen) {
  const FPoint given(point);
  QPointF p = point;
  dragOrigin = given;
  if (!inScreen) ObjectToScreen(p);
  const int n = AnchorCount();
  for (int i = 0; i + 1 < screenOutline.size() && i < n; ++i) {
    FPoint fp(p), a(screenOutline[i]), b(screenOutline[i + 1]);
    if (!isCloseToLine(fp, a, b)) continue;
    FPoint anchor(p);
    ScreenToObject(anchor);
    // The new anchor goes between the ends of edge i. On the closing edge, i is the last index, so
    // it is appended.
    anchorPoints.insert(anchorPoints.begin() + i + 1, anchor);
    selected = true;
    partCode = 1;
    dragOrigin = given;
    activeAnchor = i;
    RewriteOutlines();
    return;
  }
}

// Moves the polygon by whole screen pixels and keeps it inside limitRect, which DoMouseDown and
// IsInSelection refresh.
void TPolygonSelection::Shift(short dx, short dy) {
  // Without this return, cutting the corner to whole pixels below could move the polygon even for
  // a zero shift.
  if (dx == 0 && dy == 0) return;
  const double oldW = Trunc(selectionRect.right - selectionRect.left);
  const double oldH = Trunc(selectionRect.bottom - selectionRect.top);
  screenRect = ToScreen(selectionRect);
  OffsetRect(&screenRect, dx, dy);
  short L = short(Trunc(screenRect.left)), T = short(Trunc(screenRect.top));
  short R = short(Trunc(screenRect.right)), B = short(Trunc(screenRect.bottom));
  // The pixel size is taken before the limits apply, so an edge that is pushed back takes its
  // opposite edge along.
  const short w = short(R - L), h = short(B - T);
  if (T < limitRect.top) T = short(Trunc(limitRect.top)), B = short(T + h);
  if (B > limitRect.bottom) B = short(Trunc(limitRect.bottom)), T = short(B - h);
  if (L < limitRect.left) L = short(Trunc(limitRect.left)), R = short(L + w);
  // With a right limit of 500, a box from 470 to 530 becomes 440 to 500. The right and bottom
  // limits are tested last, so they win when the box is larger than the limit.
  if (R > limitRect.right) R = short(Trunc(limitRect.right)), L = short(R - w);
  screenRect.left = L, screenRect.top = T, screenRect.right = R, screenRect.bottom = B;
  selectionRect = ToObject(screenRect);
  // The size saved at the start is put back, so the trip through whole pixels does not alter it.
  // The anchors depend only on the corner.
  selectionRect.right = selectionRect.left + oldW;
  selectionRect.bottom = selectionRect.top + oldH;
  screenRect = ToScreen(selectionRect);
  SetVerticies();
}

void TPolygonSelection::Draw(QPainter& painter) {
  if (anchorPoints.empty()) return;
  const RGBColorF* colour = selected ? &selectedColor : &deselectedColor;
  // Lines are drawn from the anchors mapped for the current view, not from screenOutline, so a pan
  // or zoom needs no rewrite first.
  for (int i = 0; i + 1 < AnchorCount(); ++i) {
    QPointF a = AnchorOnScreen(i).toQPointF(), b = AnchorOnScreen(i + 1).toQPointF();
    drawLine(painter, a, b, 2, colour);
  }
  // The closing edge appears only once the polygon is defined; until then the shape is drawn open.
  if (defined && AnchorCount() > 1) {
    QPointF a = AnchorOnScreen(AnchorCount() - 1).toQPointF(), b = AnchorOnScreen(0).toQPointF();
    drawLine(painter, a, b, 2, colour);
  }
  if (selected)
    for (int i = 0; i < AnchorCount(); ++i) {
      TRect h = AnchorHandle(i);
      paintRect(painter, &h, &handleColor);
    }
}
