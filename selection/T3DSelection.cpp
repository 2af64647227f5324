/*
 * Holds what the 3D selection shapes share: converting corners between object and view
 * coordinates, hit testing handles and ovals, and sending drags on. A hit test leaves a partCode
 * and an anchor point, and DragByPart later uses the code to pick the drag method a shape
 * overrides. Drags change the screen volume and must then call SetSelectionVolume, while drawing
 * and hit tests first call SetScreenSelectionVolume to follow the current view. Calling the wrong
 * one of the two overwrites the newer corners with the older ones.
 */
#include "selection/T3DSelection.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/FourCC.h"
#include "core/Painter.h"
#include "crystal/TCrystalObject.h"
#include "drawing/TDrawingArea.h"

// Both volumes stay null here and are made by the derived shapes. The wide bounds act as no limit
// until setBoundsRect finds a widget.
T3DSelection::T3DSelection(TCrystalObject* object) : crystal(object) {
  window = object ? object->window : nullptr;
  objectType = FourCC("sel3");
  SetInfo("Selection 3D");
  selected = false;
  finished = true;
  defined = true;
  boundsRect.left = boundsRect.top = -32767;
  boundsRect.right = boundsRect.bottom = 32767;
}

T3DSelection::~T3DSelection() = default;

void CopyVolume(TVolume& to, const TVolume& from) { to.corners = from.corners; }

bool T3DSelection::IsNullSelection() {
  if (!selectionVolume || !screenVolume) return true;
  const FPoint3D p0 = screenVolume->corner(0), p1 = screenVolume->corner(1);
  // Both distances must be small: a shape 5 pixels wide and 40 high is not null.
  return std::fabs(p1.x - p0.x) < 6 && std::fabs(p1.y - p0.y) < 6;
}

// Switching off leaves selected as it was; only switching on changes it.
void T3DSelection::SetDefined(bool on) {
  defined = on;
  if (on) selected = true;
}

bool T3DSelection::IsInside(QPoint& p, bool screen) {
  // The QPointF overload takes a reference it may change, so it needs a named copy. The call is
  // virtual and reaches the shape's own test.
  QPointF f(p);
  return IsInside(f, screen);
}

bool T3DSelection::IsInSelection(QPoint& p, bool screen) {
  QPointF f(p);
  return IsInSelection(f, screen);
}

// A given source must already have both of its volumes, as they are read without a check.
void T3DSelection::NewBoxVolumes(const T3DSelection* from) {
  selectionVolume = std::make_unique<TCuboid>();
  screenVolume = std::make_unique<TCuboid>();
  if (!from) return;
  CopyVolume(*selectionVolume, *from->selectionVolume);
  CopyVolume(*screenVolume, *from->screenVolume);
}

bool T3DSelection::DragByPart(QMouseEvent* event) {
  TPoint p(TDrawingArea::RoundedPosition(event));
  Qt::KeyboardModifiers modifiers = event->modifiers();
  setBoundsRect();
  // Even codes from 2 are corners, odd codes from 3 are mid-points, and 1 is the whole shape. With
  // code 0 nothing moves, yet the event still counts as handled.
  switch (partCode) {
    case 2: case 4: case 6: case 8: DragCorner(p, modifiers); break;
    case 3: case 5: case 7: case 9: DragMidPoint(p, modifiers); break;
    case 1: Drag(p); break;
    default: break;
  }
  return true;
}

// The three arrays run in parallel: square h belongs to screen corner corners[h] and drag code
// parts[h]. The first match wins, and without one the earlier drag state is untouched.
bool T3DSelection::HitHandle(QPointF& flat, TRect* squares, int count, const int* corners, const int* parts) {
  for (int h = 0; h < count; ++h) {
    if (!PtInRect(flat, &squares[h])) continue;
    // The anchor is the corner itself, not the mouse position within the square.
    handlePoint = anchorPoint = screenVolume->corner(corners[h]);
    partCode = parts[h];
    activeHandle = static_cast<short>(h);
    return true;
  }
  return false;
}

bool T3DSelection::HitScreenOval(const FPoint3D& q) {
  const TVolume& s = *screenVolume;
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (int i = 0; i < 4; ++i) {
    const FPoint3D c = s.corner(i);
    l = std::min<double>(l, static_cast<int>(c.x));
    r = std::max<double>(r, static_cast<int>(c.x));
    t = std::min<double>(t, static_cast<int>(c.y));
    b = std::max<double>(b, static_cast<int>(c.y));
  }
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  // Positive radii are checked before they are divided by. For a box of 100 by 50 at the origin,
  // (85, 25) gives 0.49 and is inside; (85, 45) gives 0.49 + 0.64 = 1.13 and is outside.
  if (!(selected && rx > 0 && ry > 0 &&
        (q.x - cx) * (q.x - cx) / (rx * rx) + (q.y - cy) * (q.y - cy) / (ry * ry) <= 1))
    return false;
  anchorPoint = FPoint3D(q.x, q.y, 0);
  partCode = 1;
  return true;
}

bool T3DSelection::DrawDraggedOval(QPainter& painter) {
  const TVolume& v = *selectionVolume;
  bounds = TRect(static_cast<int>(v.left()), static_cast<int>(v.top()), static_cast<int>(v.right()),
                 static_cast<int>(v.bottom()));
  if (defined) return false;
  const TVolume& s = *screenVolume;
  TRect r(static_cast<int>(s.left()), static_cast<int>(s.top()), static_cast<int>(s.right()),
          static_cast<int>(s.bottom()));
  frameOval(painter, r, 2);
  return true;
}

FPoint3D T3DSelection::SelectionToScreen(FPoint3D p) { return CrystalObjectToView(crystal, p); }
FPoint3D T3DSelection::ScreenToSelection(FPoint3D p) { return ViewToCrystalObject(crystal, p); }

void T3DSelection::SelectionToScreen(TVolume* v) {
  if (!v) return;
  // Corners are converted in place, so calling this twice on one volume would apply the view
  // twice.
  for (int i = 0; i < v->countCorners(); ++i) v->setCorner(i, SelectionToScreen(v->corner(i)));
}

void T3DSelection::ScreenToSelection(TVolume* v) {
  if (!v) return;
  for (int i = 0; i < v->countCorners(); ++i) v->setCorner(i, ScreenToSelection(v->corner(i)));
}

namespace {
// The view can swap left with right or top with bottom, so the sides are sorted again. Both points
// are computed from r before the call, which makes overwriting r here possible.
void BoundingRect(FRect& r, const FPoint3D& a, const FPoint3D& b) {
  r.left = std::min(a.x, b.x);
  r.right = std::max(a.x, b.x);
  r.top = std::min(a.y, b.y);
  r.bottom = std::max(a.y, b.y);
}
}  // namespace

void T3DSelection::SelectionToScreen(FRect& r) {
  BoundingRect(r, SelectionToScreen(FPoint3D(r.left, r.top, 0)), SelectionToScreen(FPoint3D(r.right, r.bottom, 0)));
}

void T3DSelection::ScreenToSelection(FRect& r) {
  BoundingRect(r, ScreenToSelection(FPoint3D(r.left, r.top, 0)), ScreenToSelection(FPoint3D(r.right, r.bottom, 0)));
}

void T3DSelection::GetSelectionVolume(TVolume* v) {
  if (v && selectionVolume) CopyVolume(*v, *selectionVolume);
}

void T3DSelection::SetSelectionVolume(TVolume* v) {
  if (!v || !selectionVolume || !screenVolume) return;
  CopyVolume(*selectionVolume, *v);
  SetActiveHandles(false);
  SetScreenSelectionVolume();
}

void T3DSelection::SetScreenSelectionVolume(TVolume* v) {
  if (!v || !selectionVolume || !screenVolume) return;
  // For a moment the selection volume holds screen coordinates. The screen volume has to be copied
  // from it before the last line converts it in place.
  CopyVolume(*selectionVolume, *v);
  CopyVolume(*screenVolume, *selectionVolume);
  ScreenToSelection(selectionVolume.get());
}

void T3DSelection::GetScreenSelectionVolume(TVolume* v) {
  // The stored screen volume may belong to an earlier view, so it is refreshed before it is handed
  // out.
  SetScreenSelectionVolume();
  if (v && screenVolume) CopyVolume(*v, *screenVolume);
}

// Overwrites the screen volume, so an edit made there is lost unless SetSelectionVolume has run
// first.
void T3DSelection::SetScreenSelectionVolume() {
  if (!selectionVolume || !screenVolume) return;
  CopyVolume(*screenVolume, *selectionVolume);
  SelectionToScreen(screenVolume.get());
}

void T3DSelection::SetSelectionVolume() {
  if (!selectionVolume || !screenVolume) return;
  CopyVolume(*selectionVolume, *screenVolume);
  ScreenToSelection(selectionVolume.get());
}

QWidget* T3DSelection::HostWidget() const {
  if (drawingArea) return drawingArea;
  if (window) return window;
  if (crystal) return crystal->drawingArea ? crystal->drawingArea : crystal->window;
  return nullptr;
}

void T3DSelection::setBoundsRect() {
  if (QWidget* w = HostWidget()) {
    boundsRect.left = boundsRect.top = 0;
    boundsRect.right = w->width();
    boundsRect.bottom = w->height();
  } else {
    boundsRect.left = boundsRect.top = -32767;
    boundsRect.right = boundsRect.bottom = 32767;
  }
}

bool T3DSelection::CrystalAxisStep(const FPoint3D& d, FPoint3D* step) {
  // The image of the origin is subtracted from each axis end, leaving the axis direction on the
  // screen without the view's shift.
  const FPoint3D o = SelectionToScreen(FPoint3D(0, 0, 0));
  const FPoint3D ends[3] = {FPoint3D(5, 0, 0), FPoint3D(0, 5, 0), FPoint3D(0, 0, 5)};
  FPoint3D e[3];
  double k[3] = {0, 0, 0}, len[3], largest = 0;
  for (int i = 0; i < 3; ++i) {
    const FPoint3D s = SelectionToScreen(ends[i]);
    e[i] = FPoint3D(s.x - o.x, s.y - o.y, s.z - o.z);
    len[i] = std::hypot(e[i].x, e[i].y);
    // The length in pixels of the mouse step along this axis. Axes seen at 12 pixels or less keep
    // 0, as their direction on the screen is too uncertain.
    if (len[i] > 12.0) k[i] = static_cast<float>((d.x * e[i].x + d.y * e[i].y) / len[i]);
    largest = std::max(largest, std::fabs(k[i]));
  }
  // Also reached when the mouse has not moved, or has moved at right angles to each usable axis.
  if (largest == 0) return false;
  *step = FPoint3D();
  for (int i = 0; i < 3; ++i) {
    // Only the axis with the largest share moves the shape; in an exact tie the tied axes add up.
    if (std::fabs(k[i]) < largest) continue;
    // Scaling the whole image vector carries the depth along. With e = (30, 0, 4) and d = (15, 5),
    // k is 15, f is 0.5 and the step is (15, 0, 2).
    const double f = static_cast<float>(k[i] / len[i]);
    step->x += f * e[i].x;
    step->y += f * e[i].y;
    step->z += f * e[i].z;
  }
  return true;
}

// ---- volume functions

namespace {
// Four edges of the front face, four of the back face, then the four joining corner i to corner i
// + 4.
const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// A template because the two box types share only the corner(i) call it needs.
template <class Box>
void FrameEdges(QPainter& painter, const Box& box, float width) {
  // Starting from the painter's own pen keeps its colour and style; only the width changes, and
  // restore brings the old pen back.
  QPen pen = painter.pen();
  pen.setWidthF(width);
  painter.save();
  painter.setPen(pen);
  for (const auto& e : kEdges) {
    const FPoint3D a = box.corner(e[0]), b = box.corner(e[1]);
    painter.drawLine(QPointF(float(a.x), float(a.y)), QPointF(float(b.x), float(b.y)));
  }
  painter.restore();
}
}  // namespace

void FrameVolume(QPainter& painter, TCuboid& box, float width) { FrameEdges(painter, box, width); }
void FrameVolume(QPainter& painter, FVolume& box, float width) { FrameEdges(painter, box, width); }

void OffsetVolume(TCuboid* box, float dx, float dy, float dz) {
  if (box) box->Offset(dx, dy, dz);
}

void OffsetVolume(FVolume* box, float dx, float dy, float dz) {
  if (!box) return;
  // This box keeps its eight corners as separate x, y and z arrays, so each coordinate is shifted
  // by itself.
  for (int k = 0; k < 8; ++k) {
    box->x[k] += dx;
    box->y[k] += dy;
    box->z[k] += dz;
  }
}
