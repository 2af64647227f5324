// The oval prism: an ellipse extruded along the viewing direction.

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/PlaneGeometry.h"
#include "crystal/TCrystalObject.h"
#include "drawing/TDrawingArea.h"
#include "selection/SelectionGeometry.h"
#include "selection/T3DOvalSelection.h"

using namespace selgeom;

namespace {

// Active handle -> corner and the partCode a hit sets.
const int kHandleCorner[8] = {1, 0, 3, 2, 5, 4, 7, 6};
// Back handles repeat the codes of the front ones, so partCode alone cannot tell the faces apart;
// handle 1 (corner 0) and handle 5 (corner 4) both give 9. DragMidPoint therefore works from
// activeHandle.
const int kHandlePart[8] = {3, 9, 7, 5, 3, 9, 7, 5};
// The other end of the same axis on the same face: 1 gives 3, and 5 gives 4 + 7 % 4 = 7.
int Opposite(int corner) { return corner < 4 ? (corner + 2) % 4 : 4 + (corner + 2) % 4; }
// The same axis end on the other face, so 1 and 5 map to each other.
int Partner(int corner) { return corner < 4 ? corner + 4 : corner - 4; }

// A hundredth of a half turn: the loops of 200 steps go once round the ellipse, and their count
// must change together with this value.
constexpr double kStep = 3.14159265358979323846 / 100;

}  // namespace

// Starts as a prism of no width: all eight corners sit on the pressed point, the front four at the
// minimum view depth and the back four at the maximum. The handles stay empty until a drag gives
// it width and height.
T3DOvalSelection::T3DOvalSelection(QPoint point, Qt::KeyboardModifiers&, TCrystalObject* object)
    : T3DSelection(object) {
  objectType = FourCC("osl3");
  defined = false;
  finished = false;
  partCode = 2;
  NewBoxVolumes();
  centrePoint = FPoint3D(point.x(), point.y(), 0);
  const double front = object ? object->GetMinimumViewDepth() : 0;
  const double back = object ? object->GetMaximumViewDepth() : 0;
  for (int i = 0; i < 8; ++i) screenVolume->setCorner(i, FPoint3D(point.x(), point.y(), i < 4 ? front : back));
  selectionCentre = ScreenToSelection(centrePoint);
  SetSelectionVolume();
  SetActiveHandles();
  // DragCorner measures the rectangle from this point on each move, so it has to stay at the press
  // while the shape is drawn out.
  anchorPoint = centrePoint;
}

T3DOvalSelection::T3DOvalSelection(TCrystalObject* object, const TOvalOutline& oval) : T3DSelection(object) {
  objectType = FourCC("osl3");
  radiusA = static_cast<float>(oval.radiusX);
  radiusB = static_cast<float>(oval.radiusY);
  rotation = static_cast<float>(oval.rotation);
  depth = object ? object->GetViewDepth() : 0;
  selectionCentre = FPoint3D(oval.centre.x, oval.centre.y, depth / 2);
  NewBoxVolumes();
  const float cx = static_cast<float>(oval.centre.x), cy = static_cast<float>(oval.centre.y);
  // Axis ends in corner order, not yet turned by rotation. Centre (10, 20) with radii 4 and 3
  // gives (6, 20), (10, 17), (14, 20) and (10, 23).
  const FPoint3D ends[4] = {FPoint3D(cx - radiusA, cy, 0), FPoint3D(cx, cy - radiusB, 0), FPoint3D(cx + radiusA, cy, 0),
                            FPoint3D(cx, cy + radiusB, 0)};
  for (int i = 0; i < 8; ++i) {
    FPoint3D c = ends[i % 4];
    c.z = i < 4 ? 0 : depth;
    selectionVolume->setCorner(i, c);
  }
  SetScreenSelectionVolume();
  centrePoint = SelectionToScreen(selectionCentre);
  SetActiveHandles();
}

T3DOvalSelection::T3DOvalSelection(T3DOvalSelection* other) : T3DSelection(other->crystal) {
  objectType = FourCC("osl3");
  NewBoxVolumes(other);
  selectionCentre = other->selectionCentre;
  radiusA = other->radiusA;
  radiusB = other->radiusB;
  depth = other->depth;
  rotation = other->rotation;
  SetActiveHandles();
}

// ---- the atom test

bool T3DOvalSelection::IsInside(FPoint3D& point, bool convert) {
  if (!selectionVolume) return false;
  const TVolume& v = *selectionVolume;
  // The basis is rebuilt only when the corners differ from the last snapshot, which keeps a run of
  // tests over many atoms cheap. Opposite ends lie evenly about the centre, so the mean of a
  // face's four corners is its centre.
  if (shape.Changed(v)) {
    frontCentre = MeanCorner(v, 0, 4);
    backCentre = MeanCorner(v, 4, 4);
    frame.Set(Sub(backCentre, frontCentre), Sub(v.corner(2), frontCentre), Sub(v.corner(1), frontCentre));
  }
  selectionCentre = Mid(frontCentre, backCentre);
  // A flat prism, or one of no width, holds nothing.
  if (!frame.usable) return false;
  // From here the point is relative to the front centre and measured in the basis: t runs from 0
  // at the front face to 1 at the back, and x and y are fractions of the semi-axes. An offset of
  // (2, 1.5) with radii 4 and 3 gives 0.5 and 0.5, a sum of squares of 0.5, so inside.
  const FPoint3D r = Sub(convert ? ScreenToSelection(point) : point, frontCentre);
  // Between the faces, and inside the ellipse; the boundary within rounding.
  const double t = Dot(r, frame.n[0]), x = Dot(r, frame.n[1]), y = Dot(r, frame.n[2]);
  return (t >= -1e-12) & (t <= 1 + 1e-12) & (x * x + y * y <= 1 + 1e-12);
}

// ---- hit test

bool T3DOvalSelection::IsInSelection(QPointF& point, bool screen) {
  // Cleared before the early return, so a miss never leaves the part of an earlier hit behind.
  partCode = 0;
  anchorPoint = FPoint3D(point.x(), point.y(), 0);
  setBoundsRect();
  if (!selectionVolume || !screenVolume) return false;
  // Drag and Rotate work from centrePoint, so it is brought up to date with the current view
  // before a drag can begin.
  centrePoint = SelectionToScreen(selectionCentre);
  FPoint3D q(point.x(), point.y(), 0);
  if (!screen) {
    q = SelectionToScreen(q);
    q.z = 0;
  }
  QPointF flat(q.x, q.y);
  // Handles are tried first, so one lying over the outline wins and the press resizes instead of
  // moving.
  if (HitHandle(flat, handles, 8, kHandleCorner, kHandlePart) || HitScreenOval(q)) return true;
  const TVolume& v = *selectionVolume;
  const FPoint3D F = MeanCorner(v, 0, 4), B = MeanCorner(v, 4, 4);
  const FPoint3D faces[2][3] = {{F, Sub(v.corner(2), F), Sub(v.corner(1), F)},
                                {B, Sub(v.corner(6), B), Sub(v.corner(5), B)}};
  bool hit = false;
  for (int f = 0; f < 2 && !hit; ++f) {
    for (int k = 0; k < 200 && !hit; ++k) {
      const FPoint3D p =
          SelectionToScreen(EllipsePoint(faces[f][0], faces[f][1], faces[f][2], k * kStep));
      // Compares squared pixel distance to each sampled point, a reach of about 5.1 pixels to
      // match the edge test below. An offset of (5, 0) gives 25 and hits; (5, 1) gives 26 and
      // misses.
      hit = static_cast<float>((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y)) < 26.0f;
    }
  }
  const TVolume& s = *screenVolume;
  for (int i = 0; i < 4 && !hit; ++i) {
    FPoint3D a = s.corner(i), c = s.corner(i + 4);
    a.z = c.z = 0;
    hit = static_cast<float>(dist_Point_to_Segment(FPoint3D(q.x, q.y, 0), Segment(a, c))) < 5.1f;
  }
  if (!hit) return false;
  anchorPoint.x = q.x;
  anchorPoint.y = q.y;
  partCode = 1;
  return true;
}

// ---- completion and corners

void T3DOvalSelection::SetDefined(bool on) {
  if (!selectionVolume || !screenVolume) return;
  if (shaped || !on) {
    // Already built: a second completion must not measure the turned ends again.
    defined = on;
    if (on) selected = true;
    return;
  }
  // The order matters: the selection volume is taken from the dragged screen corners, then
  // measured, and SetEnclosingRectangle must run while defined still has its old value, because it
  // chooses its branch by it.
  SetSelectionVolume();
  selectionCentre = ScreenToSelection(centrePoint);
  radiusA = selectionVolume->width() / 2;
  radiusB = selectionVolume->height() / 2;
  depth = selectionVolume->depth();
  SetActiveHandles();
  SetEnclosingRectangle();
  defined = on;
  finished = true;
  selected = true;
  shaped = true;
  SetActiveHandles();
}

// Places each end at the centre plus a·cos(phi) along the first axis and b·sin(phi) along the
// second, for phi of 180, -90, 0 and 90 degrees. With y downwards that is left, top, right,
// bottom. Centre (10, 20), radii 4 and 3 and a rotation of 90 put corner 0 at (10, 16) and corner
// 1 at (13, 20).
void T3DOvalSelection::SetEnclosingRectangle(bool) {
  if (!selectionVolume || !screenVolume) return;
  const float theta = static_cast<float>(radians(rotation));
  const FPoint3D e1(std::cos(theta), std::sin(theta), 0), e2(-std::sin(theta), std::cos(theta), 0);
  auto write = [&](TVolume& v, const FPoint3D& S, double a, double b, double d) {
    const double phis[4] = {3.14159265358979323846, -3.14159265358979323846 / 2, 0, 3.14159265358979323846 / 2};
    for (int i = 0; i < 4; ++i) {
      const float c = static_cast<float>(std::cos(static_cast<float>(phis[i])));
      const float s = static_cast<float>(std::sin(static_cast<float>(phis[i])));
      FPoint3D p = Add(S, Add(Mul(e1, a * c), Mul(e2, b * s)));
      // The faces stay parallel to the x-y plane, half the depth either side of the centre.
      p.z = S.z - d / 2;
      v.setCorner(i, p);
      p.z = S.z + d / 2;
      v.setCorner(i + 4, p);
    }
  };
  if (!defined) {
    // First completion of a prism drawn with the mouse: the screen rectangle.
    const TVolume& s = *screenVolume;
    // Here the corners still run round the rectangle, so 0 to 1 is its width and 1 to 2 its
    // height. They must be read before write replaces them with axis ends: a rectangle from (100,
    // 100) to (180, 140) gives a = 40, b = 20 and a new corner 0 at (100, 120).
    const double a = Length(Sub(s.corner(1), s.corner(0))) / 2, b = Length(Sub(s.corner(2), s.corner(1))) / 2;
    const double d = Length(Sub(s.corner(0), s.corner(4)));
    write(*screenVolume, centrePoint, a, b, d);
    selectionCentre = ScreenToSelection(centrePoint);
    SetSelectionVolume();
    const TVolume& v = *selectionVolume;
    // Measured again in selection coordinates, now between opposite axis ends, so these values
    // replace the ones SetDefined took from the volume's width and height.
    radiusA = static_cast<float>(Length(Sub(v.corner(2), v.corner(0))) / 2);
    radiusB = static_cast<float>(Length(Sub(v.corner(1), v.corner(3))) / 2);
    depth = static_cast<float>(Length(Sub(v.corner(2), v.corner(6))));
  } else {
    write(*selectionVolume, selectionCentre, radiusA, radiusB, depth);
  }
}

void T3DOvalSelection::SetActiveHandles() {
  SetScreenSelectionVolume();
  if (!screenVolume) return;
  const TVolume& s = *screenVolume;
  if (s.left() == s.right() || s.top() == s.bottom()) {
    // No width: no handles, back ones included.
    for (TRect& r : handles) r = TRect(0, 0, 0, 0);
    return;
  }
  // Uses the same table as the hit test, so the square painted for a handle is the one that
  // answers for it.
  for (int h = 0; h < 8; ++h) handles[h] = HandleSquare(SelectionToScreen(selectionVolume->corner(kHandleCorner[h])));
}

// ---- drawing

void T3DOvalSelection::Draw(QPainter& painter) {
  if (!selectionVolume || !screenVolume) return;
  SetActiveHandles();
  centrePoint = SelectionToScreen(selectionCentre);
  RGBForeColor(painter, &RGBred);
  const TVolume& v = *selectionVolume;
  if (!DrawDraggedOval(painter)) {
    const FPoint3D F = MeanCorner(v, 0, 4), B = MeanCorner(v, 4, 4);
    const FPoint3D faces[2][3] = {{F, Sub(v.corner(2), F), Sub(v.corner(1), F)},
                                  {B, Sub(v.corner(6), B), Sub(v.corner(5), B)}};
    for (const auto& f : faces) {
      QPolygonF outline;
      for (int k = 0; k < 200; ++k) {
        const FPoint3D p = SelectionToScreen(EllipsePoint(f[0], f[1], f[2], k * kStep));
        outline << QPointF(p.x, p.y);
      }
      // The last chord wraps to point 0 and closes the ellipse.
      for (int k = 0; k < 200; ++k) {
        const QPointF& a = outline[k];
        const QPointF& b = outline[(k + 1) % 200];
        drawLine(painter, float(a.x()), float(a.y()), float(b.x()), float(b.y()), 2.0f, &RGBred);
      }
    }
    const TVolume& s = *screenVolume;
    for (int i = 0; i < 4; ++i) {
      const FPoint3D a = s.corner(i), b = s.corner(i + 4);
      drawLine(painter, float(a.x), float(a.y), float(b.x), float(b.y), 2.0f, &RGBred);
    }
    if (selected) DrawHandles(painter);
  }
  RGBForeColor(painter, &RGBblack);
}

void T3DOvalSelection::DrawHandles(QPainter& painter) {
  for (TRect& r : handles) paintRect(painter, &r, &RGBgreen);
}

// ---- mouse

bool T3DOvalSelection::mouseMoveEvent(QMouseEvent* event, int) { return DragByPart(event); }

// Before completion this stretches the rectangle from the press to the mouse; afterwards it can
// only turn the ellipse, and not a circle, whose turn would not show.
void T3DOvalSelection::DragCorner(TPoint& p, Qt::KeyboardModifiers& modifiers) {
  if (!screenVolume || !selectionVolume) return;
  if (defined) {
    if (TDrawingArea::OptionHeldForMouse(modifiers) && radiusA != radiusB) {
      Rotate(p);
      SetActiveHandles();
    }
    return;
  }
  handlePoint = FPoint3D(p.x, p.y, 0);
  int w = static_cast<int>(std::fabs(p.x - anchorPoint.x)), h = static_cast<int>(std::fabs(p.y - anchorPoint.y));
  // Shift takes the longer side for both: 80 by 40 becomes 80 by 80.
  if (modifiers & Qt::ShiftModifier) w = h = std::max(w, h);
  const double mx = std::min(p.x, anchorPoint.x), my = std::min(p.y, anchorPoint.y);
  const double zf = crystal ? crystal->GetMinimumViewDepth() : 0, zb = crystal ? crystal->GetMaximumViewDepth() : 0;
  // Corners run top left, top right, bottom right, bottom left, the order SetEnclosingRectangle
  // relies on when it measures the sides.
  const double xs[4] = {mx, mx + w, mx + w, mx}, ys[4] = {my, my, my + h, my + h};
  for (int i = 0; i < 8; ++i) screenVolume->setCorner(i, FPoint3D(xs[i % 4], ys[i % 4], i < 4 ? zf : zb));
  centrePoint = FPoint3D((anchorPoint.x + p.x) / 2, (anchorPoint.y + p.y) / 2, (zf + zb) / 2);
  selectionCentre = ScreenToSelection(centrePoint);
  SetSelectionVolume();
}

// Turns by the angle between the last and the present mouse position, seen from centrePoint on
// screen, which must be current. The back face is rebuilt from the front one, so depth and radii
// are kept.
void T3DOvalSelection::Rotate(TPoint& p) {
  if (!selectionVolume) return;
  const float sx = static_cast<float>(centrePoint.x), sy = static_cast<float>(centrePoint.y);
  const float ax = static_cast<float>(anchorPoint.x), ay = static_cast<float>(anchorPoint.y);
  const float px = static_cast<float>(p.x), py = static_cast<float>(p.y);
  TVolume& v = *selectionVolume;
  // The front-to-back vector n is taken before the front corners are overwritten.
  const FPoint3D F = MeanCorner(v, 0, 4), u = Sub(v.corner(2), F), w = Sub(v.corner(1), F), n = Sub(v.corner(4), v.corner(0));
  const float la = static_cast<float>(Length(u)), lb = static_cast<float>(Length(w));
  // Crossing the left side makes this jump by a full turn, which sine and cosine absorb.
  const float delta = std::atan2(py - sy, px - sx) - std::atan2(ay - sy, ax - sx);
  if (delta != 0 && la > 0 && lb > 0) {
    const FPoint3D uh = Mul(u, 1.0 / la), vh = Mul(w, 1.0 / lb);
    const double psi = -delta;
    rotation = static_cast<float>(mod360(rotation + degrees(psi)));
    const double c = std::cos(psi), s = std::sin(psi);
    // w points to the top end, so a positive psi carries the right end towards the top, hence the
    // minus sign. A sweep from right to bottom gives delta = 90 degrees, psi = -90 and a = -vh:
    // the right end follows the mouse to the bottom.
    const FPoint3D a = Add(Mul(uh, c), Mul(vh, s)), b = Sub(Mul(vh, c), Mul(uh, s));
    SetAxisEnds(v, 0, F, Mul(a, la), Mul(b, lb));
    for (int i = 0; i < 4; ++i) v.setCorner(i + 4, Add(v.corner(i), n));
    SetScreenSelectionVolume();
  }
  // Moves on even when nothing turned, so the next call sees only the new sweep.
  anchorPoint.x = px;
  anchorPoint.y = py;
}

void T3DOvalSelection::Drag(TPoint& p) {
  if (!screenVolume) return;
  FPoint3D step;
  // On a refusal the anchor stays put, so small movements add up until a step is granted.
  if (!CrystalAxisStep(FPoint3D(p.x - anchorPoint.x, p.y - anchorPoint.y, 0), &step)) return;
  // The prism moves in the screen plane only.
  centrePoint.x += step.x;
  centrePoint.y += step.y;
  screenVolume->Offset(static_cast<float>(step.x), static_cast<float>(step.y), 0);
  SetSelectionVolume();
  selectionCentre = ScreenToSelection(centrePoint);
  SetActiveHandles();
  // Advances by the step taken, not to the mouse: if 7 pixels yield a step of 5, the other 2 count
  // towards the next one.
  anchorPoint.x += step.x;
  anchorPoint.y += step.y;
}

// Changes a radius or the depth, whichever direction the mouse follows more closely on screen. The
// screen corners are moved first, and radii, depth and centre are then measured from the resulting
// selection volume.
void T3DOvalSelection::DragMidPoint(TPoint& p, Qt::KeyboardModifiers& modifiers) {
  if (!screenVolume || !selectionVolume || activeHandle < 0 || activeHandle > 7) return;
  const bool option = TDrawingArea::OptionHeldForMouse(modifiers), shift = modifiers & Qt::ShiftModifier;
  if (option && !shift) {
    if (radiusA != radiusB) {
      Rotate(p);
      SetActiveHandles();
    }
    return;
  }
  const FPoint3D d(p.x - handlePoint.x, p.y - handlePoint.y, 0);
  handlePoint = FPoint3D(p.x, p.y, 0);
  TVolume& s = *screenVolume;
  const int g = kHandleCorner[activeHandle], o = Opposite(g), gp = Partner(g);
  const FPoint3D go = Sub(s.corner(g), s.corner(o)), gg = Sub(s.corner(g), s.corner(gp));
  const double lA = Length2D(go), lD = Length2D(gg);
  // The mouse movement projected on the axis through the handle, in pixels. An axis of 10 pixels
  // or less on screen counts as seen end-on and is ignored, which also avoids dividing by a length
  // near zero.
  const double kA = lA > 10.0 ? static_cast<float>(Dot2D(d, go) / lA) : 0.0;
  const double kD = lD > 10.0 ? static_cast<float>(Dot2D(d, gg) / lD) : 0.0;
  if (kA == 0 && kD == 0) return;
  bool firstChanged = false, depthChanged = false;
  auto shiftCorner = [&](int i, const FPoint3D& by) { s.setCorner(i, Add(s.corner(i), by)); };
  if (std::fabs(kA) > std::fabs(kD)) {
    // Scales the whole axis vector, so its depth component moves in proportion. With an axis of
    // (80, 0) and 6 pixels of pull, m is (6, 0).
    const FPoint3D m = Mul(go, static_cast<float>(kA / lA));
    shiftCorner(g, m);
    shiftCorner(gp, m);
    if (shift && option) {
      shiftCorner(o, Mul(m, -1));
      shiftCorner(Partner(o), Mul(m, -1));
    } else {
      // The ends of the other axis move half as far to stay level with the new centre: an axis of
      // 80 pulled by 6 becomes 86 and the centre shifts by 3. When both ends move, the centre
      // stays and these are left alone.
      const int others[2] = {(g + 1) % 4, (g + 3) % 4};
      for (int k : others) {
        shiftCorner(k, Mul(m, 0.5));
        shiftCorner(k + 4, Mul(m, 0.5));
      }
    }
    // Even corners are the ends of the first axis, on either face.
    firstChanged = g % 2 == 0;
  } else {
    const FPoint3D m = Mul(gg, static_cast<float>(kD / lD));
    const int face = g < 4 ? 0 : 4;
    // Depth moves the whole face holding the handle; 4 - face below selects the other one.
    for (int i = 0; i < 4; ++i) shiftCorner(face + i, m);
    if (shift && option)
      for (int i = 0; i < 4; ++i) shiftCorner(4 - face + i, Mul(m, -1));
    depthChanged = true;
  }
  SetSelectionVolume();
  TVolume& v = *selectionVolume;
  const FPoint3D F = MeanCorner(v, 0, 4), B = MeanCorner(v, 4, 4);
  selectionCentre = Mid(F, B);
  radiusA = static_cast<float>(Length(Sub(v.corner(2), F)));
  radiusB = static_cast<float>(Length(Sub(v.corner(1), F)));
  depth = static_cast<float>(Length(Sub(B, F)));
  // The radius just dragged sets the other: 43 and 20 become 43 and 43. Both faces are rewritten
  // about their own centres, so selectionCentre and depth remain valid.
  if (shift && !option && !depthChanged) {
    if (firstChanged) radiusB = radiusA;
    else radiusA = radiusB;
    const FPoint3D u = Sub(v.corner(2), F), w = Sub(v.corner(1), F);
    if (Length(u) > 0 && Length(w) > 0) {
      const FPoint3D uh = Mul(u, 1 / Length(u)), vh = Mul(w, 1 / Length(w));
      for (int face = 0; face < 2; ++face) {
        const FPoint3D C = face ? B : F;
        SetAxisEnds(v, face * 4, C, Mul(uh, radiusA), Mul(vh, radiusB));
      }
      SetScreenSelectionVolume();
    }
  }
  centrePoint = SelectionToScreen(selectionCentre);
  SetActiveHandles();
}
