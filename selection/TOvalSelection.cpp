/*
 * Keeps an ellipse as a centre, two semi-axes in object units and a rotation, and derives
 * outlines, rectangles and handles from them. IsInSelection turns a hit into a partCode and a
 * dragOrigin, and the drag methods work from these. While the shape is being drawn the flow runs
 * the other way: the radii are read off the dragged rectangle. `center` is the screen image of
 * objectCenter and has to be current before AxisEnd or SetActiveHandles runs, so a change to the
 * shape goes through SetEnclosingRectangle first and SetActiveHandles last.
 */
#include "selection/TOvalSelection.h"

#include <QPainter>
#include <cmath>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Painter.h"
#include "drawing/TDrawingArea.h"

namespace {

// Cuts toward zero, so 3.7 gives 3 and -3.7 gives -3.
inline int Trunc(double v) { return static_cast<int>(v); }

FPoint Middle(const FRect& r) { return FPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

}  // namespace

double TOvalSelection::ScreenScale() {
  // Pixels per object unit as the owner maps them: a crystal area scales by
  // its view, not by the area's magnification.
  FRect unit;
  unit.right = 1;
  ObjectToScreen(unit);
  // The length is taken whatever its direction, so a view that flips an axis still gives a
  // positive scale. A zero or non-finite result would spoil the divisions by this scale, hence the
  // fallback.
  const double m = std::hypot(unit.right - unit.left, unit.bottom - unit.top);
  return m > 0 && std::isfinite(m) ? m : GetMagnification();
}

void TOvalSelection::StartOval(QPoint point) {
  objectType = FourCC("osel");
  // Part 2 is the code IsInSelection gives the top-left corner, so the first drag counts as a
  // corner drag.
  partCode = 2;
  center = FPoint(point);
  objectCenter = FPoint(point);
  ScreenToObject(objectCenter);
}

TOvalSelection::TOvalSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TWindow* window)
    : TSelection(point, modifiers, window) {
  StartOval(point);
}

TOvalSelection::TOvalSelection(QPoint point, Qt::KeyboardModifiers& modifiers, TDrawingArea* area)
    : TSelection(point, modifiers, area) {
  StartOval(point);
}

TOvalSelection::TOvalSelection(TWindow* window, TRect* limit) : TSelection(window, limit) {
  objectType = FourCC("osel");
}

TOvalSelection::TOvalSelection(TRect& rect, TWindow* window) : TSelection(rect, window) {
  objectType = FourCC("osel");
}

TOvalSelection::~TOvalSelection() = default;

void TOvalSelection::SetDefined(bool on) {
  defined = on;
  if (!on) return;
  finished = true;
  selected = true;
  // screenRect is the source here. The semi-axes come from its object image, with fabs because a
  // view whose y runs up can swap top and bottom.
  selectionRect = ToObject(screenRect);
  radiusX = float(std::fabs(selectionRect.right - selectionRect.left) / 2);
  radiusY = float(std::fabs(selectionRect.bottom - selectionRect.top) / 2);
  center = Middle(screenRect);
  objectCenter = center;
  ScreenToObject(objectCenter);
  // This has to come before the handles: it refreshes selectionRect and `center`, and
  // SetActiveHandles reads both.
  SetEnclosingRectangle();
  SetActiveHandles();
}

// Samples the ellipse every 2 degrees in screen pixels and maps each point back to object units.
// The rectangles become the box around the turned shape, so the semi-axes can't be recovered from
// them: with semi-axes of 10 and 5 pixels turned by 90 degrees, the box is 10 wide and 20 high.
void TOvalSelection::SetEnclosingRectangle() {
  center = objectCenter;
  ObjectToScreen(center);
  const double m = ScreenScale();
  const double A = radiusX * m, B = radiusY * m;
  const double theta = rotation * Pi / 180;
  const double ct = std::cos(theta), st = std::sin(theta);
  const float step = float(2 * Pi / 180);
  double minX = 1e10, minY = 1e10, maxX = -1e10, maxY = -1e10;
  if (!outlineBuilt) {
    objectOutline.resize(kOutlinePoints);
    screenOutline.resize(kOutlinePoints);
    outlineBuilt = true;
  }
  float t = 0;
  for (int k = 0; k < kOutlinePoints - 1; ++k, t += step) {
    const double c = std::cos(t), s = std::sin(t);
    FPoint P(center.x + A * c * ct - B * s * st, center.y + A * c * st + B * s * ct);
    screenOutline[k] = P.toQPointF();
    // The extremes are taken before ScreenToObject overwrites P, because screenRect needs pixels.
    minX = std::min(minX, P.x), maxX = std::max(maxX, P.x);
    minY = std::min(minY, P.y), maxY = std::max(maxY, P.y);
    ScreenToObject(P);
    objectOutline[k] = P.toQPointF();
  }
  // The last point is copied, not computed, so rounding in the summed step can't leave a gap in
  // the outline.
  screenOutline[kOutlinePoints - 1] = screenOutline[0];
  objectOutline[kOutlinePoints - 1] = objectOutline[0];
  screenRect.left = minX, screenRect.top = minY, screenRect.right = maxX, screenRect.bottom = maxY;
  selectionRect = ToObject(screenRect);
  bounds = TRect(short(Trunc(selectionRect.left)), short(Trunc(selectionRect.top)), short(Trunc(selectionRect.right)),
                 short(Trunc(selectionRect.bottom)));
}

void TOvalSelection::OvalOutline(FPoint& centre, double& rx, double& ry, double& turn) {
  centre = objectCenter;
  rx = radiusX;
  ry = radiusY;
  turn = 0;
  if (!outlineBuilt || objectOutline.isEmpty()) return;
  // The first outline point ends the x semi-axis.
  const QPointF end = objectOutline[0];
  // With no x semi-axis the end falls on the centre and has no direction, so the turn stays 0.
  if (end.x() == centre.x && end.y() == centre.y) return;
  // In a view whose y runs up, a rotation of 30 gives a turn of -30 here.
  turn = std::atan2(end.y() - centre.y, end.x() - centre.x) * 180 / Pi;
}

// Since y runs down on the screen, phi 0 is the right end, PiHalf the bottom, Pi the left and
// -PiHalf the top, each then turned by the rotation. It reads `center` as it stands and does not
// refresh it.
FPoint TOvalSelection::AxisEnd(double phi) {
  const double m = ScreenScale();
  const double A = radiusX * m, B = radiusY * m;
  const double theta = rotation * Pi / 180;
  const double c = std::cos(phi), s = std::sin(phi);
  return FPoint(center.x + A * c * std::cos(theta) - B * s * std::sin(theta),
                center.y + A * c * std::sin(theta) + B * s * std::cos(theta));
}

void TOvalSelection::SetActiveHandles() {
  screenRect = ToScreen(selectionRect);
  // Without width or height there is nothing to grab, so the handles collapse to empty rectangles
  // at the origin.
  if (screenRect.right == screenRect.left || screenRect.bottom == screenRect.top) {
    for (TRect& h : handles) h = TRect(0, 0, 0, 0);
    return;
  }
  const FPoint right = AxisEnd(0), bottom = AxisEnd(PiHalf), left = AxisEnd(Pi), top = AxisEnd(-PiHalf);
  const FPoint& C = center;
  handles[kRightMid] = HandleAt(right.x, right.y);
  handles[kBottomMid] = HandleAt(bottom.x, bottom.y);
  handles[kLeftMid] = HandleAt(left.x, left.y);
  handles[kTopMid] = HandleAt(top.x, top.y);
  // Adding two axis ends and taking away the centre gives the corner of the turned frame. With the
  // centre at (100, 100), right end (120, 100) and top end (100, 90), the top-right handle sits at
  // (120, 90).
  handles[kTopRight] = HandleAt(right.x + top.x - C.x, right.y + top.y - C.y);
  handles[kBottomRight] = HandleAt(right.x + bottom.x - C.x, right.y + bottom.y - C.y);
  handles[kTopLeft] = HandleAt(top.x + left.x - C.x, top.y + left.y - C.y);
  handles[kBottomLeft] = HandleAt(left.x + bottom.x - C.x, left.y + bottom.y - C.y);
}

// Tests corners, then edge handles, then the outline band, then the inside, and the first hit
// wins. Each hit sets partCode and a dragOrigin in screen pixels that suits the drag to follow; a
// miss leaves partCode at 0.
bool TOvalSelection::IsInSelection(QPointF& point, bool inScreen) {
  partCode = 0;
  dragOrigin = FPoint(point);
  setBoundsRect();
  // The view may have moved since the last call, so the screen centre is mapped afresh from
  // objectCenter.
  if (defined) {
    center = objectCenter;
    ObjectToScreen(center);
  }
  SetActiveHandles();
  QPointF p = point;
  if (!inScreen) ObjectToScreen(p);
  const double L = screenRect.left, T = screenRect.top, R = screenRect.right, B = screenRect.bottom;

  auto hit = [&](int code, FPoint origin, bool select) {
    partCode = code;
    dragOrigin = origin;
    if (select) selected = true;
    return true;
  };
  // Corners: resize while drawing, turn once defined; a defined circle has none.
  if (!(defined && IsCircle())) {
    const int order[4] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    const int codes[4] = {2, 4, 8, 6};
    const FPoint opposite[4] = {FPoint(R, B), FPoint(L, B), FPoint(R, T), FPoint(L, T)};
    for (int i = 0; i < 4; ++i)
      if (PtInRect(p, &handles[order[i]]))
        return hit(codes[i], defined ? HandleCenter(handles[order[i]]) : opposite[i], order[i] != kBottomRight);
  }
  // An edge drag works from the far end of the axis itself, not from its
  // handle's truncated centre, so that end stays exactly where it is.
  const int mids[4] = {kTopMid, kLeftMid, kBottomMid, kRightMid};
  const int midCodes[4] = {3, 9, 7, 5};
  // Each angle names the end facing the grabbed handle: the top handle, code 3, anchors the drag
  // at PiHalf, the bottom end.
  const double across[4] = {PiHalf, 0, -PiHalf, Pi};
  for (int i = 0; i < 4; ++i)
    if (PtInRect(p, &handles[mids[i]])) return hit(midCodes[i], AxisEnd(across[i]), true);

  const double m = ScreenScale();
  const double A = radiusX * m, Bs = radiusY * m;
  if (A != 0 && Bs != 0) {
    const double theta = rotation * Pi / 180;
    const double dx = p.x() - center.x, dy = p.y() - center.y;
    // The point is turned back by the rotation, so u and v lie along the ellipse's own axes.
    const double u = dx * std::cos(theta) + dy * std::sin(theta), v = -dx * std::sin(theta) + dy * std::cos(theta);
    // The band grows with the oval: along a semi-axis of 100 pixels it runs from about 89 to 110.
    if (std::fabs(u * u / (A * A) + v * v / (Bs * Bs) - 1) < 0.2) return hit(1, FPoint(p), true);
  }
  QPointF given = point;
  if (selected && IsInside(given, inScreen)) return hit(1, FPoint(p), true);
  return false;
}

bool TOvalSelection::IsInside(QPointF& point, bool inScreen) {
  if (!outlineBuilt || radiusX == 0 || radiusY == 0) return false;
  if (!std::isfinite(point.x()) || !std::isfinite(point.y())) return false;
  // The object outline decides; a screen point is taken there first, so a pan
  // or zoom since the outline was built does not matter.
  FPoint f(point);
  if (inScreen) ScreenToObject(f);
  return objectOutline.containsPoint(f.toQPointF(), Qt::OddEvenFill);
}

// Adds only the angle swept since the last call, because dragOrigin moves on to p at the end. A
// sweep from right of the centre to straight below it adds 90 degrees. When atan2 wraps at half a
// turn, delta is off by a full turn, which leaves the direction the same. The caller has to
// rebuild the outline and handles.
void TOvalSelection::Rotate(TPoint& p) {
  const float a0 = std::atan2(float(dragOrigin.y - center.y), float(dragOrigin.x - center.x));
  const float a1 = std::atan2(float(p.y - center.y), float(p.x - center.x));
  const float delta = a1 - a0;
  if (delta != 0) rotation = float(mod360(rotation + delta * 180 / Pi));
  dragOrigin = FPoint(float(p.x), float(p.y));
}

void TOvalSelection::DragCorner(TPoint& p, Qt::KeyboardModifiers& modifiers) {
  if (defined && !IsCircle()) {
    Rotate(p);
    SetEnclosingRectangle();
    SetActiveHandles();
    return;
  }
  // The base resizes the rectangle, and the ellipse is then inscribed in the result. The outline
  // is not rebuilt here; SetDefined does that when the drawing ends.
  TSelection::DragCorner(p, modifiers);
  radiusX = float(std::fabs(selectionRect.right - selectionRect.left) / 2);
  radiusY = float(std::fabs(selectionRect.bottom - selectionRect.top) / 2);
  objectCenter = Middle(selectionRect);
  center = Middle(screenRect);
  SetActiveHandles();
}

void TOvalSelection::DragMidPoint(TPoint& p, Qt::KeyboardModifiers& modifiers) {
  const SelectionConstraint saved = constraint;
  // A defined circle behaves as if Shift were held, so both semi-axes stay equal.
  const bool locked = defined && IsCircle();
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool option = TDrawingArea::OptionHeldForMouse(modifiers);
  if (shift || locked) constraint = option ? kConstraintCenteredSquare : kConstraintSquare;
  else if (option) constraint = kConstraintCentered;
  const bool edge = partCode == 3 || partCode == 5 || partCode == 7 || partCode == 9;
  const bool centred = constraint == kConstraintCentered || constraint == kConstraintCenteredSquare;
  // A centred constraint or the Meta key leaves the oval as it is.
  if (!(modifiers & Qt::MetaModifier) && !centred && edge) {
    const double dx = p.x - dragOrigin.x, dy = p.y - dragOrigin.y;
    // A pointer within 4 pixels of the fixed end is ignored, since the oval would shrink to almost
    // nothing.
    if (std::hypot(dx, dy) > 4) {
      const double theta = rotation * Pi / 180 + (partCode == 3 || partCode == 7 ? PiHalf : 0);
      const double wx = std::cos(theta), wy = std::sin(theta);
      // Only movement along the dragged axis counts. With that axis level, the fixed end at x 100,
      // the pointer at x 180 and a scale of 2, s is 80, the semi-axis 20 object units and the
      // centre x 140.
      const double s = dx * wx + dy * wy;
      // Dragged across the far end the oval lies on the other side; its
      // semi-axis stays positive.
      const float radius = float(std::fabs(s) / 2 / ScreenScale());
      if (partCode == 5 || partCode == 9) radiusX = radius;
      else radiusY = radius;
      if (shift || locked) radiusX = radiusY = radius;
      // The signed s puts the centre halfway from the fixed end toward the pointer, on whichever
      // side that is.
      center = FPoint(dragOrigin.x + s / 2 * wx, dragOrigin.y + s / 2 * wy);
      objectCenter = center;
      ScreenToObject(objectCenter);
      SetEnclosingRectangle();
      SetActiveHandles();
    }
  }
  // The modifier keys apply to this one call, so the constraint that was set before returns.
  constraint = saved;
}

void TOvalSelection::Drag(TPoint& p) {
  TSelection::Drag(p);
  // An ellipse is symmetric about its centre even when turned, so the middle of its box is its
  // centre. The semi-axes and rotation are untouched by a move.
  center = Middle(screenRect);
  objectCenter = center;
  ScreenToObject(objectCenter);
  SetEnclosingRectangle();
  SetActiveHandles();
}

void TOvalSelection::Shift(short dx, short dy) {
  const FPoint objectCorner(selectionRect.left, selectionRect.top), screenCorner(screenRect.left, screenRect.top);
  TSelection::Shift(dx, dy);
  // The distance is measured from the corners before and after the base call, not taken from dx
  // and dy, so outline and centre follow the rectangle by whatever it really moved.
  const double ox = float(selectionRect.left) - float(objectCorner.x), oy = float(selectionRect.top) - float(objectCorner.y);
  const double sx = float(screenRect.left) - float(screenCorner.x), sy = float(screenRect.top) - float(screenCorner.y);
  objectOutline.translate(ox, oy);
  screenOutline.translate(sx, sy);
  objectCenter.x += ox, objectCenter.y += oy;
  center.x += sx, center.y += sy;
  SetActiveHandles();
}

void TOvalSelection::Draw(QPainter& painter) {
  // A pan or zoom changes the screen image but not the object values, so the screen state is
  // derived again on each draw.
  screenRect = ToScreen(selectionRect);
  center = objectCenter;
  ObjectToScreen(center);
  SetActiveHandles();
  bounds = TRect(short(Trunc(selectionRect.left)), short(Trunc(selectionRect.top)), short(Trunc(selectionRect.right)),
                 short(Trunc(selectionRect.bottom)));
  // An unturned oval fits its upright box and can be framed directly. A turned one does not, so it
  // is drawn as 180 short segments, the last of which ends exactly on the first point.
  if (rotation == 0) {
    QRect frame(QPoint(Trunc(screenRect.left), Trunc(screenRect.top)),
                QPoint(Trunc(screenRect.right), Trunc(screenRect.bottom)));
    frameOval(painter, &frame, &RGBred, 2);
  } else {
    const RGBColorF* colour = selected ? &selectedColor : &deselectedColor;
    const double m = ScreenScale();
    const double A = radiusX * m, B = radiusY * m, theta = rotation * Pi / 180;
    const double ct = std::cos(theta), st = std::sin(theta);
    auto at = [&](double t) {
      return QPointF(center.x + A * std::cos(t) * ct - B * std::sin(t) * st,
                     center.y + A * std::cos(t) * st + B * std::sin(t) * ct);
    };
    const float step = float(2 * Pi / 180);
    float t = 0;
    QPointF first = at(0), previous = first;
    for (int k = 1; k <= 180; ++k) {
      t += step;
      QPointF next = k == 180 ? first : at(t);
      drawLine(painter, previous, next, 2, colour);
      previous = next;
    }
  }
  if (selected) {
    for (int i : {int(kTopMid), int(kLeftMid), int(kBottomMid), int(kRightMid)}) paintRect(painter, &handles[i], &handleColor);
    // Equal semi-axes get only the four edge handles, because turning a circle would change
    // nothing.
    if (!IsCircle())
      for (int i : {int(kTopLeft), int(kTopRight), int(kBottomLeft), int(kBottomRight)})
        paintRect(painter, &handles[i], &handleColor);
  }
}
